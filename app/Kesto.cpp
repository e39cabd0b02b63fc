#include "app/Kesto.h"

#include "app/KestoDlg.h"

bool CKestoApp::InitInstance() {
    CKestoDlg dlg;
    dlg.DoModal();
    // The window has ended: returning false ends the application.
    return false;
}
