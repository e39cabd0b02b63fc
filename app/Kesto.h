#pragma once

// The application: runs the main window modally, then lets the process end.
class CKestoApp {
public:
    bool InitInstance();
};
