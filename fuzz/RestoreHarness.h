#pragma once
#include "app/KestoDlg.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

#include <string>
#include <string_view>

// Feeds bytes to RESTORE... as the settings backup file, for the restore fuzzer and its
// regression test: the file dialog answers a file holding them; a backup is restored, backed up
// and restored again and its restore chain runs to its end, any other file is refused. The
// controller, its faked dialogs and the scratch directory live as long as the harness; the port
// stays closed, so the chain's commands go nowhere.
class RestoreHarness {
public:
    RestoreHarness();

    // Runs one file; returns what went wrong, or an empty text when every invariant held.
    std::string Run(std::string_view fileBytes);

    CKestoDlg& Controller() { return m_dlg; }

private:
    std::string Check(std::string_view fileBytes);
    // RESTORE... of a file that is not a backup: refused, and nothing changed or sent.
    std::string Refuse(std::string_view bytes);
    // RESTORE... of a file holding `bytes`; what went wrong, or empty.
    std::string Restore(std::string_view bytes);
    std::string RunRestoreChain();

    FakeServices m_services;
    TempDir m_dir;
    CKestoDlg m_dlg;
};
