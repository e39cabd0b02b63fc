#include "app/Kesto.h"

#include "app/KestoDlg.h"
#include "engine/DataFolder.h"
#include "engine/EndOnSignals.h"

#include <QTimer>

bool CKestoApp::InitInstance() {
    // Before the window names anything in the data folder.
    const DataFolderMove move = MoveFormerDataFolder();
    CKestoDlg dlg;
    const EndOnSignals ending([&dlg](int) { dlg.EndOnSignal(); });
    // Said once the window is up.
    QTimer::singleShot(0, &dlg, [&dlg, move] { dlg.ReportDataFolderMove(move); });
    dlg.DoModal();
    // The window has ended: returning false ends the application.
    return false;
}
