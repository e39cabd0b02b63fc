#pragma once
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/SimulatorProcess.h"

#include <filesystem>
#include <string>

// The window shown, its journals in `runs`, OPEN pressed on `port` and the settings read back;
// whether the read-back was over within `limitMs`.
inline bool OpenWindowOnSimulator(CKestoDlg& dlg, const std::string& port,
                                  const std::filesystem::path& runs, int limitMs) {
    dlg.Create();
    dlg.show();
    dlg.m_pRuns->SetJournalFolder(runs.string());
    dlg.m_strPort = port;
    dlg.OnButtonOpen();
    return RunEventsUntil(
        [&] { return dlg.m_nReadbackStep >= ReadbackStep::Over && dlg.m_bReplyDone; }, limitMs);
}
