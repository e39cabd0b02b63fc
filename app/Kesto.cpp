#include "app/Kesto.h"

#include "app/KestoDlg.h"
#include "engine/EndOnSignals.h"

bool CKestoApp::InitInstance() {
    CKestoDlg dlg;
    const EndOnSignals ending([&dlg](int) { dlg.EndOnSignal(); });
    dlg.DoModal();
    // The window has ended: returning false ends the application.
    return false;
}
