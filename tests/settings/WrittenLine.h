#pragma once
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/PseudoTerminal.h"

#include <string>

// Everything the controller has written to the line since the last call: a marker command is
// sent behind it and the far end reads up to the marker, so a test sees exactly the bytes an
// action wrote, no more and no fewer, without waiting for silence.
inline std::string WrittenSoFar(CKestoDlg& dlg, PseudoTerminal& peer) {
    const std::string marker = "*MARK\r\n";
    std::string command = marker;
    dlg.m_engine.SendCommand(command, SendKind::Cycle);
    std::string bytes;
    while (bytes.size() < marker.size() ||
           bytes.compare(bytes.size() - marker.size(), marker.size(), marker) != 0) {
        const std::string next = peer.receive(1);
        if (next.empty()) // the bounded wait ran out: show what came
            return bytes;
        bytes += next;
    }
    return bytes.substr(0, bytes.size() - marker.size());
}
