#pragma once
#include "app/KestoDlg.h"
#include "support/FakeServices.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>
#include <string>

// The controller created for real (offscreen), its message boxes, file dialogs and clock
// replaced, and a pseudo-terminal whose far end the test holds as the instrument.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.Create(); }

    // Opens the controller's port on the pseudo-terminal the way OPEN does. Ticks are not run by
    // an event loop: tests deliver them by calling dlg.OnTimer(1) themselves.
    void Connect() {
        dlg.m_strPort = peer.slavePath();
        dlg.OnButtonOpen();
        ASSERT_TRUE(dlg.m_pCom->IsOpen());
    }

    // START pressed with the instrument in the stop state: the state is asked, the stop state
    // answered, and the tick that reads it sends the start command.
    void PressStart() {
        dlg.OnButtonStart();
        ASSERT_EQ(Wire(9), ":STATE?\r\n");
        peer.deliver("0\r\n");
        dlg.OnTimer(1);
    }

    // Everything the controller has written to the line so far, waiting up to `count` bytes.
    std::string Wire(std::size_t count) { return peer.receive(count); }
    // Bytes waiting on the line now, without waiting for more.
    std::string WireNow() {
        std::string bytes;
        while (peer.hasInput())
            bytes += peer.receive(1);
        return bytes;
    }

    FakeServices services;
    PseudoTerminal peer;
    CKestoDlg dlg;
};
