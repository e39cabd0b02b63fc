#pragma once
#include "engine/BackupFile.h"
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"
#include "fuzz/CountingHost.h"
#include "support/TempDir.h"

#include <optional>
#include <string>
#include <string_view>

// Feeds bytes to RESTORE... as the settings backup file, for the restore fuzzer and its
// regression test, on the engine alone: the file is read as RESTORE... reads it; a backup is
// restored, backed up and restored again and its restore chain runs to its end, any other file
// is refused. The session, its engine, a host that counts what it is told and the scratch
// directory live as long as the harness; the port stays closed, so the chain's commands go
// nowhere. What the window adds, the file dialogs and its messages, is no part of it.
class RestoreHarness {
public:
    // Runs one file; returns what went wrong, or an empty text when every invariant held.
    std::string Run(std::string_view fileBytes);

    const SessionState& State() const { return m_state; }

private:
    std::string Check(std::string_view fileBytes);
    // A file holding `bytes`, read as RESTORE... reads the file it is given.
    std::optional<BackupSettings> ReadAsBackup(std::string_view bytes);
    // RESTORE... of a file holding `bytes` and the start of its chain; what went wrong, or empty.
    std::string Restore(std::string_view bytes);
    std::string RunRestoreChain();

    TempDir m_dir;
    SessionState m_state;
    CountingHost m_host;
    InstrumentEngine m_engine{m_state, m_host};
};
