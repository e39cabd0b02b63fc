#pragma once
#include "history/HistoryStore.h"
#include "history/SqliteOpening.h"

#include <QString>

// Looks at an existing SQLite file without writing a byte of it (nor switching it to WAL): its
// header, then its schema version through a read-only connection opened as `reading` says. A
// file cut short, not a database or of a newer schema is reported and left exactly as it was;
// a sound file that cannot be read where it is (a full disk) is named so, from `facts`.
StoreError CheckSqliteFile(const QString& path, const QString& connectionName,
                           const SqliteOpening& reading, const SqlitePlaceFacts& facts);
