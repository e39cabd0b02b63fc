#pragma once
#include "history/SqlitePlace.h"

#include <QString>

// How Qt's SQLite driver opens a history file: the name it is given and its options.
struct SqliteOpening {
    QString databaseName;
    QString options;
    bool immutable = false; // read as a file nobody changes: see ReadsAsImmutable()
};

SqliteOpening WritingOpening(const QString& path);
// Read-only: through SQLite's own read-only mode, which shares the -shm of the programs that
// write; or, where the facts allow it, as an immutable file, for a copy on a read-only mount
// where no -shm can be made.
SqliteOpening ReadingOpening(const QString& path, const SqlitePlaceFacts& facts);
