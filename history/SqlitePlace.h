#pragma once
#include "history/HistoryStore.h"

#include <QString>
#include <cstdint>
#include <optional>

class QSqlError;

// What the file system tells of a SQLite history file and its folder: the facts that name why
// it cannot be used (a read-only mount, a read-only file, a full disk) instead of calling a
// sound file damaged. A fact that cannot be read is absent, and no rule takes it as given.
struct SqlitePlaceFacts {
    bool fileExists = false;
    std::optional<bool> mountReadOnly;      // of the file system the folder is on
    std::optional<std::uint64_t> freeBytes; // what this user may still write there
    int fileWriteError = 0;         // errno of asking for write access to the file; 0: allowed
    int folderWriteError = 0;       // the same of the folder, where SQLite makes its -wal and -shm
    std::optional<bool> walPresent; // a -wal file beside it: committed tests may be only there
};

SqlitePlaceFacts ReadPlaceFacts(const QString& path);

// Below this free space a failed write is taken for a full disk.
inline constexpr std::uint64_t kNearlyFullBytes = std::uint64_t{1024} * 1024;

// Why a file that exists cannot be opened for writing, when the facts say so.
std::optional<StoreError> WriteRefusal(const SqlitePlaceFacts& facts);

// Whether a read-only connection may take the file as immutable (no -shm, no locks): only on a
// file system mounted read-only, where no -shm can be made, and without a -wal whose tests an
// immutable connection would not see.
bool ReadsAsImmutable(const SqlitePlaceFacts& facts);

// What a failed SQLite call means, from SQLite's code and the facts: a full disk, a read-only
// file or mount, a damaged file; `otherwise` with SQLite's own words when none of them tells.
StoreError SqliteFailure(const QSqlError& error, const SqlitePlaceFacts& facts,
                         StoreProblem otherwise);
