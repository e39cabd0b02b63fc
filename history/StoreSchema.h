#pragma once
#include "history/HistoryStore.h"
#include "history/StoreLocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>
#include <string>

// The history's tables, brought up to date by ordered migrations, the same for both drivers;
// each runs in a transaction of its own, which also sets the schema version.

// The statements whose words differ between the drivers.
struct SqlDialect {
    QString beginWrite;    // a transaction that takes the write lock at once
    QString migrationLock; // run first in a migration's transaction; empty: none needed
};
const SqlDialect& DialectOf(StoreDriver driver);

// The schema version of the database: 0 for one without tables. Nothing on failure (see error).
std::optional<int> ReadSchemaVersion(QSqlDatabase& db, StoreDriver driver, QSqlError& error);

// Runs the migrations above the database's version up to `version`, each in a transaction that
// first takes the write lock and reads the version again, so that two programs opening a new
// database at once migrate it once.
bool MigrateTo(QSqlDatabase& db, StoreDriver driver, int version, QSqlError& error);

// The schema version from which a history has an identity of its own.
inline constexpr int kHistoryIdVersion = 5;
// The history's identity: empty below kHistoryIdVersion, nothing on failure (see error).
std::optional<std::string> ReadHistoryId(QSqlDatabase& db, int version, QSqlError& error);

// The refusal of a database whose schema is newer than this program's.
StoreError TooNewError(int foundVersion);
