#include "app/Kesto.h"

#include "app/KestoDlg.h"
#include "engine/DataFolder.h"
#include "engine/EndOnSignals.h"
#include "engine/SuspensionRule.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Ctrl+Z in the terminal the window was started from: refused, with why, while the instrument
// may be testing, since a suspended window polls nothing and could stop nothing.
bool RefusedSuspension(const CKestoDlg& dlg) {
    if (!SuspensionRefused(dlg))
        return false;
    std::fprintf(stderr, "%s\n",
                 qPrintable(QCoreApplication::translate(
                     "CKestoApp", "Kesto: not suspended: a test may be running on the "
                                  "instrument, and a suspended program could not stop it. Stop "
                                  "it with STOP, or end the program with Ctrl+C, which stops it "
                                  "first.")));
    return true;
}

} // namespace

bool CKestoApp::InitInstance() {
    // Before the window names anything in the data folder.
    const DataFolderMove move = MoveFormerDataFolder();
    CKestoDlg dlg;
    const EndOnSignals ending([&dlg](int) { dlg.EndOnSignal(); },
                              [&dlg] { return RefusedSuspension(dlg); });
    // Said once the window is up.
    QTimer::singleShot(0, &dlg, [&dlg, move] { dlg.ReportDataFolderMove(move); });
    dlg.DoModal();
    // The window has ended: returning false ends the application.
    return false;
}
