/*
 * Examines a SQLite file in two stages and reports the first problem found. The raw header is read
 * first, without the driver, to catch a foreign or shortened file; only then is a connection
 * opened to read the schema and its version. An empty StoreError means that no stage objected.
 */
#include "history/SqliteFileCheck.h"

#include "history/StoreSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr int kHeaderSize = 100;
// The length is given because the signature's sixteenth byte is the terminating zero, which a
// plain C string would drop.
const QByteArray kMagic("SQLite format 3\0", 16);

// `at + size` must lie within `bytes`, and `size` may be at most 4, or the high bytes are shifted
// out.
quint32 BigEndian(const QByteArray& bytes, int at, int size) {
    quint32 value = 0;
    for (int n = 0; n < size; ++n)
        value = value << 8 | static_cast<quint8>(bytes[at + n]);
    return value;
}

// SQLite reads a file cut short without complaint until it reaches a missing page; the header
// tells how long the file should be (when its count is valid: bytes 92..95 match 24..27).
std::optional<std::string> HeaderFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // the driver says why
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith(kMagic))
        return "the file is not a SQLite database";
    // The two-byte field cannot hold 65536, so the format stores that page size as 1.
    const quint32 pageSize = BigEndian(header, 16, 2) == 1 ? 65536 : BigEndian(header, 16, 2);
    const quint32 pages = BigEndian(header, 28, 4);
    const bool countValid = BigEndian(header, 92, 4) == BigEndian(header, 24, 4);
    // Ten pages of 4096 bytes need 40960; a smaller file has lost its end, a longer one passes.
    // The product is taken in 64 bits since large databases exceed 32.
    if (countValid && static_cast<qint64>(pages) * pageSize > file.size())
        return "the database file is cut short";
    return std::nullopt;
}

StoreError Check(QSqlDatabase& db, const QString& path, const SqliteOpening& reading,
                 const SqlitePlaceFacts& facts) {
    if (const std::optional<std::string> fault = HeaderFault(path))
        return {StoreProblem::NotADatabase, *fault, 0};
    db.setDatabaseName(reading.databaseName);
    db.setConnectOptions(reading.options);
    if (!db.open())
        return SqliteFailure(db.lastError(), facts, StoreProblem::Unreachable);
    QSqlQuery query(db);
    // Reading the schema reads the first page, where a damaged file shows.
    if (!query.exec("SELECT count(*) FROM sqlite_master") || !query.next())
        return SqliteFailure(query.lastError(), facts, StoreProblem::Unreachable);
    QSqlError error;
    const std::optional<int> version = ReadSchemaVersion(db, StoreDriver::Sqlite, error);
    if (!version)
        return SqliteFailure(error, facts, StoreProblem::NotADatabase);
    if (*version > HistoryStore::kSchemaVersion)
        return TooNewError(*version);
    return {};
}

} // namespace

StoreError CheckSqliteFile(const QString& path, const QString& connectionName,
                           const SqliteOpening& reading, const SqlitePlaceFacts& facts) {
    // The inner block destroys the QSqlDatabase handle before removeDatabase(), which requires
    // that no handle or query still uses the connection. `error` is declared outside to outlive
    // it.
    StoreError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
        error = Check(db, path, reading, facts);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return error;
}
