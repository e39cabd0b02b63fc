#pragma once
#include "history/HistoryStore.h"

#include <QString>

// Looks at an existing SQLite file without writing a byte of it (nor switching it to WAL): its
// header, then its schema version through a read-only connection. A file cut short, not a
// database or of a newer schema is reported and left exactly as it was.
StoreError CheckSqliteFile(const QString& path, const QString& connectionName);
