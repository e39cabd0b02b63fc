#include "app/Kesto.h"

#include "app/EndOnSignals.h"
#include "app/KestoDlg.h"

bool CKestoApp::InitInstance() {
    CKestoDlg dlg;
    const EndOnSignals ending([&dlg] { dlg.EndOnSignal(); });
    dlg.DoModal();
    // The window has ended: returning false ends the application.
    return false;
}
