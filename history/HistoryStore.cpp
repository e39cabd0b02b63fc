/*
 * Keeps assets, their tests and the readings of those tests in a SQL database, a SQLite file or a
 * PostgreSQL server, through Qt SQL. Opening goes through Connect(), then the schema is checked
 * (and migrated when writing), and only a connection that passed all of it becomes m_connection.
 * Queries and writes then run as a function handed to Attempt(), which reopens a changed file or a
 * broken server connection and records the outcome in m_error. Nothing can be read or stored
 * before a history is open. An empty result may mean that nothing was found or that the statement
 * failed; m_error tells which.
 */
#include "history/HistoryStore.h"

#include "engine/DataFolder.h"
#include "engine/Format.h"
#include "engine/Utf8Text.h"
#include "history/CalendarMonths.h"
#include "history/RecordKeys.h"
#include "history/SqliteFileCheck.h"
#include "history/SqliteFileIdentity.h"
#include "history/SqliteOpening.h"
#include "history/SqlitePlace.h"
#include "history/StoreLocation.h"
#include "history/StoreSchema.h"
#include "history/TestRows.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <unordered_set>

namespace {

// Rows of readings per INSERT: one round trip to a server carries this many.
constexpr int kReadingsPerStatement = 100;
// How long a SQLite statement waits for another program's write to end.
constexpr int kBusyTimeoutMs = 5000;
constexpr QLatin1String kSqliteBusy("5"); // SQLITE_BUSY, as the driver reports it

// Qt registers connections by name for the whole process, and adding one under a name in use
// replaces the older. The atomic counter gives every connection a name of its own, from whichever
// thread it is made.
QString NewConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("kesto-history-%1").arg(++count);
}

// Prepares `sql`, binds `values` in order and runs it.
bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& values, QSqlError& error) {
    // Has to be set before the statement runs. The rows are then read once, front to back, and the
    // driver need not keep those already passed.
    query.setForwardOnly(true);
    bool done = query.prepare(sql);
    for (int n = 0; done && n < values.size(); ++n)
        query.bindValue(n, values[n]);
    // `error` is written only on failure. MarkBaseline() relies on that: an error still invalid
    // tells it that the statements ran and merely matched nothing.
    done = done && query.exec();
    if (!done)
        error = query.lastError();
    return done;
}

// Switching a file to WAL takes the write lock while reading the file, a step SQLite does not
// wait at (waiting there could deadlock), so two programs opening one new file at once may find
// it busy. The one that lost the race finds the file in WAL when it tries again.
bool SetWalMode(QSqlQuery& query) {
    // Bounds the retries as a whole: a try every 10 ms or so for up to 5000 ms. An error other
    // than "busy" ends the loop at once, since waiting would not cure it.
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    while (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        if (query.lastError().nativeErrorCode() != kSqliteBusy || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// A statement without values, not prepared: PostgreSQL prepares no BEGIN or COMMIT.
bool ExecPlain(QSqlQuery& query, const QString& sql, QSqlError& error) {
    if (query.exec(sql))
        return true;
    error = query.lastError();
    return false;
}

// The eight marks stand for one reading, so they have to agree with kReadingColumns and with
// kReadingColumnCount, by which InsertReadings() steps from row to row. A column added there needs
// a mark here.
QString ReadingsInsert(int rows) {
    const QString row = "(?, ?, ?, ?, ?, ?, ?, ?)";
    QStringList values;
    for (int n = 0; n < rows; ++n)
        values << row;
    return QStringLiteral("INSERT INTO readings (%1) VALUES ").arg(kReadingColumns) +
           values.join(", ");
}

// The run's readings, a statement per kReadingsPerStatement rows, each prepared once.
bool InsertReadings(QSqlDatabase& db, std::int64_t testId, const std::vector<RunRecord>& records,
                    QSqlError& error) {
    const int count = static_cast<int>(records.size());
    QSqlQuery full(db), rest(db);
    // Integer division rounds down to whole statements. For 250 readings it gives 200: `full` runs
    // twice with 100 rows each, and `rest` once with the last 50. For 80 it gives 0 and only
    // `rest` is prepared; with no readings neither is, and the loop below does not run.
    const int fullRows = count / kReadingsPerStatement * kReadingsPerStatement;
    if ((fullRows > 0 && !full.prepare(ReadingsInsert(kReadingsPerStatement))) ||
        (fullRows < count && !rest.prepare(ReadingsInsert(count - fullRows)))) {
        // The condition above stops at the first prepare that fails, so a valid error in `full` is
        // the cause; otherwise it was `rest` that failed.
        error = fullRows > 0 && full.lastError().isValid() ? full.lastError() : rest.lastError();
        return false;
    }
    for (int first = 0; first < count; first += kReadingsPerStatement) {
        QSqlQuery& query = first < fullRows ? full : rest;
        const int rows = std::min(kReadingsPerStatement, count - first);
        for (int n = 0; n < rows; ++n)
            BindReading(query, n * kReadingColumnCount, testId, first + n, records[first + n]);
        if (!query.exec()) {
            error = query.lastError();
            return false;
        }
    }
    return true;
}

// "?, ?, ?" for `count` values.
QString Placeholders(int count) {
    QStringList marks;
    for (int n = 0; n < count; ++n)
        marks << "?";
    return marks.join(", ");
}

// Leaves the query on the row it read, so that a caller can take further columns from it, as
// InsertTest() does for the asset's.
std::optional<std::int64_t> FirstInteger(QSqlQuery& query) {
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// The asset's columns after its ID, each with the record field that gives it.
struct AssetColumn {
    const char* name;
    RecordField field;
};
// AssetUpsert() and AssetUpsertValues() both walk this array, which keeps each flag beside its own
// CASE. The order of entries may change freely, but both functions have to go on using the same
// array.
constexpr AssetColumn kGivenAssetColumns[] = {
    {"description", RecordField::Description},
    {"location", RecordField::Location},
    {"kind", RecordField::Kind},
    {"rated_kv", RecordField::RatedKv},
    {"insulation_class", RecordField::InsulationClass},
    {"winding", RecordField::Winding},
    {"test_interval_months", RecordField::TestInterval},
    {"procedure", RecordField::Procedure},
};
// The one column left out is asset_id, the key of the conflict, which is never changed. A column
// added to kAssetColumns without an entry here stops the build instead of being silently left out
// of updates.
static_assert(std::size(kGivenAssetColumns) == kAssetColumnCount - 1);

// Makes the asset, or changes the columns the record gives (a flag bound per column after the
// asset's values) and keeps the others as stored. Done by the statement itself, so that another
// program's change to other fields in the meantime is never undone.
QString AssetUpsert() {
    // Each CASE takes one more mark after those of VALUES. With nine asset columns the statement
    // has 9 + 8 = 17 marks: the asset's values first, then the eight flags.
    QStringList sets;
    for (const AssetColumn& column : kGivenAssetColumns)
        sets << QStringLiteral("%1 = CASE WHEN ? = 1 THEN excluded.%1 ELSE assets.%1 END")
                    .arg(QLatin1String(column.name));
    return QStringLiteral(
               "INSERT INTO assets (%1) VALUES (%2) ON CONFLICT (asset_id) DO UPDATE SET %3")
        .arg(kAssetColumns, Placeholders(kAssetColumnCount), sets.join(", "));
}

// The flags are bound for a new asset too, where the insert takes all the values as they are and
// the CASE expressions are not used. For a known asset, a field the record does not give has flag
// 0 and leaves the stored value alone.
QVariantList AssetUpsertValues(const TestRecord& record) {
    const RecordFields given = GivenFields(record);
    QVariantList values = AssetValues(record.asset);
    for (const AssetColumn& column : kGivenAssetColumns)
        values << (given.Has(column.field) ? 1 : 0);
    return values;
}

// What is stored of `runKey`, into `stored` (left empty when nothing); false on failure.
bool ReadStoredRun(QSqlQuery& query, const std::string& runKey,
                   std::optional<StoredRunExtent>& stored, QSqlError& error) {
    // Cleared first because InsertTest() calls this a second time with the same variable.
    stored.reset();
    if (!Exec(query,
              "SELECT t.id, t.ending, (SELECT count(*) FROM readings r WHERE r.test = t.id)"
              " FROM tests t WHERE t.run_key = ?",
              {QStringOfUtf8(runKey)}, error))
        return false;
    // The count is a subquery, so a test without readings still gives its row, with 0. An ending
    // this program does not know is taken as Stopped, which StoredRunCovers() treats as a real end
    // and not as an interruption.
    if (query.next())
        stored = StoredRunExtent{
            query.value(0).toLongLong(), query.value(2).toInt(),
            RunEndingFromKey(query.value(1).toString().toStdString()).value_or(RunEnding::Stopped)};
    // Ends the statement, so that the caller can use the query for the next one and no half-read
    // result stays open within its transaction.
    query.finish();
    return true;
}

// "run_key = ?, start_wall_ms = ?, ..." for every column of kTestColumns.
QString TestAssignments() {
    QStringList assignments = QString::fromLatin1(kTestColumns).split(',');
    for (QString& column : assignments)
        column = column.trimmed() + " = ?";
    return assignments.join(", ");
}

bool RememberCalibration(QSqlQuery& query, const TestConditions& conditions, QSqlError& error) {
    // Without an instrument or a due date there is nothing to remember, and that counts as
    // success: a record that omits the date does not erase one stored earlier. A date that is
    // given replaces the stored one, even a later one.
    return conditions.instrument.empty() || conditions.calibrationDue.empty() ||
           Exec(query,
                "INSERT INTO instruments (identity, calibration_due) VALUES (?, ?)"
                " ON CONFLICT (identity) DO UPDATE SET calibration_due = excluded.calibration_due",
                {QStringOfUtf8(conditions.instrument), QStringOfUtf8(conditions.calibrationDue)},
                error);
}

// The stored test of the run takes all of it, unless it holds all of it already. It stays with
// its asset, and is judged by that asset as stored.
std::optional<std::int64_t> CompleteTest(QSqlDatabase& db, const StoredRunExtent& stored,
                                         const TestRecord& record, const TestRun& run,
                                         double otherReferenceC, QSqlError& error) {
    // Makes storing the same run again harmless: nothing is written and the caller gets the ID of
    // the test already there. This also settles a repeat by Attempt() after a COMMIT that
    // succeeded but whose answer was lost.
    if (StoredRunCovers(stored, run))
        return stored.testId;
    const QVariant id(static_cast<qlonglong>(stored.testId));
    QSqlQuery query(db);
    if (!Exec(query,
              QStringLiteral(
                  "SELECT %1 FROM assets WHERE id = (SELECT asset FROM tests WHERE id = ?)")
                  .arg(kAssetColumns),
              {id}, error))
        return std::nullopt;
    // The record may name another asset, or describe this one differently. Only its asset part is
    // replaced, so the figures are worked out against the asset that the stored test belongs to,
    // while the conditions stay those of the record.
    TestRecord judged = record;
    if (query.next())
        judged.asset = AssetAt(query, 0);
    QVariantList values =
        TestValues(judged, run, FiguresOfTest(run.Figures(), judged, otherReferenceC));
    // The ID goes last because its mark stands in the WHERE clause, after all the assignments.
    values.append(id);
    // The old readings are deleted and the whole run is inserted again, rather than only the
    // missing part appended. With 120 readings stored and 300 in the run, all 300 are written,
    // numbered from 0; without the delete the first 120 positions would be there twice.
    if (!Exec(query, QStringLiteral("UPDATE tests SET %1 WHERE id = ?").arg(TestAssignments()),
              values, error) ||
        !Exec(query, "DELETE FROM readings WHERE test = ?", {id}, error))
        return std::nullopt;
    query.finish();
    if (!InsertReadings(db, stored.testId, run.records, error) ||
        !RememberCalibration(query, record.conditions, error))
        return std::nullopt;
    return stored.testId;
}

// Everything of one test but the transaction around it.
std::optional<std::int64_t> InsertTest(QSqlDatabase& db, const TestRecord& record,
                                       const TestRun& run, double otherReferenceC,
                                       QSqlError& error) {
    QSqlQuery query(db);
    std::optional<StoredRunExtent> stored;
    // Looked up before the asset is touched: for a run already stored, the record must not change
    // the asset, only complete the test.
    if (!ReadStoredRun(query, run.runKey, stored, error))
        return std::nullopt;
    if (stored)
        return CompleteTest(db, *stored, record, run, otherReferenceC, error);

    // The asset as the record leaves it, read back: the test is judged by what it then is.
    if (!Exec(query, AssetUpsert(), AssetUpsertValues(record), error) ||
        !Exec(query,
              QStringLiteral("SELECT id, %1 FROM assets WHERE asset_id = ?").arg(kAssetColumns),
              {QStringOfUtf8(record.asset.id)}, error))
        return std::nullopt;
    // Has to come before AssetAt() below, since it is the call that moves the query onto the row.
    // The asset's columns start at 1, after the ID.
    const std::optional<std::int64_t> assetId = FirstInteger(query);
    TestRecord judged = record;
    if (assetId)
        judged.asset = AssetAt(query, 1);

    QVariantList values =
        TestValues(judged, run, FiguresOfTest(run.Figures(), judged, otherReferenceC));
    // Put first to match "asset" at the head of the column list. The 0 is only there to make a
    // value and is never stored, as the insert is skipped when no asset was found.
    values.prepend(QVariant(static_cast<qlonglong>(assetId.value_or(0))));
    // Another program storing the same run at this moment (an import of the same journal on
    // another machine) wins the row; this one then completes what that one stored.
    const QString testInsert =
        QStringLiteral("INSERT INTO tests (asset, %1) VALUES (%2)"
                       " ON CONFLICT (run_key) DO NOTHING RETURNING id")
            .arg(kTestColumns, Placeholders(static_cast<int>(values.size())));
    if (!assetId || !Exec(query, testInsert, values, error))
        return std::nullopt;
    // On a conflict the insert returns no row, so an empty result here means that the run's key is
    // already taken, not that the statement failed. A failed statement has returned above.
    const std::optional<std::int64_t> testId = FirstInteger(query);
    query.finish();
    if (!testId) {
        if (!ReadStoredRun(query, run.runKey, stored, error))
            return std::nullopt;
        // The key was taken, yet its row cannot be seen. The statements themselves succeeded, so
        // an error is made here; otherwise the caller would report a failure without a reason.
        if (!stored) {
            error = QSqlError(QString(), "the test's row was neither stored nor found",
                              QSqlError::StatementError);
            return std::nullopt;
        }
        return CompleteTest(db, *stored, record, run, otherReferenceC, error);
    }
    // The calibration date is stored last, in the same transaction, so a test that fails to be
    // stored leaves no trace of its instrument either.
    if (!InsertReadings(db, *testId, run.records, error) ||
        !RememberCalibration(query, record.conditions, error))
        return std::nullopt;
    return testId;
}

// "SELECT <these> FROM tests t JOIN assets a ...": a StoredTest from column 0 on. The asset's
// kind and rating tell the criterion of the stored verdict.
QString StoredTestColumns() {
    return QStringLiteral("t.id, a.asset_id, t.baseline, a.kind, a.rated_kv, %1")
        .arg(ColumnsOf("t", kTestColumns));
}
// The position of the first of kTestColumns in StoredTestColumns(): five columns, 0 to 4, stand
// before it. Both have to change together.
constexpr int kTestColumnsFrom = 5;

StoredTest StoredTestAt(const QSqlQuery& query) {
    StoredTest test;
    test.id = query.value(0).toLongLong();
    test.assetId = query.value(1).toString().toStdString();
    test.baselineMarked = query.value(2).toInt() != 0;
    Asset asset;
    // A kind that is not recognised leaves the asset's default kind, and a rating that is NULL
    // leaves the rating as a new Asset has it, so that neither is mistaken for a stored value of
    // 0.
    asset.kind = AssetKindFromKey(query.value(3).toString().toStdString()).value_or(asset.kind);
    if (!query.value(4).isNull())
        asset.ratedKv = query.value(4).toDouble();
    ReadTestColumns(query, kTestColumnsFrom, test);
    // Has to follow ReadTestColumns(), which fills in the figures and the test voltage that are
    // passed here.
    ExplainStoredAcceptance(test.figures.acceptance, asset, test.conditions.testVolts);
    return test;
}

// Whether the asset holds `folded` (case-folded) in its ID, description or location. Matched
// here rather than by the database, whose lower() folds ASCII alone (SQLite, or a server in the
// C locale): a search for "mälare" finds "MÄLARE-1" on either.
bool AssetHolds(const Asset& asset, const QString& folded) {
    // An empty search matches every asset, which makes FindAssets("") a list of them all, up to
    // its limit. The caller folds the text once; only the asset's fields are folded here.
    if (folded.isEmpty())
        return true;
    for (const std::string* field : {&asset.id, &asset.description, &asset.location})
        if (QString::fromStdString(*field).toCaseFolded().contains(folded))
            return true;
    return false;
}

// What a failed statement on `location` means: on SQLite, named from its code and the file's
// place (a full disk, a read-only file or mount); else `otherwise`, in the driver's words.
StoreError ErrorAt(const StoreLocation& location, const QSqlError& error, StoreProblem otherwise) {
    // The file's place is looked at now, after the failure, because a disk may have filled up or a
    // mount changed since the file was opened.
    if (location.driver == StoreDriver::Sqlite)
        return SqliteFailure(error, ReadPlaceFacts(location.path), otherwise);
    return {otherwise, error.text().toStdString(), 0};
}

} // namespace

// One open database together with what is needed to open it again. Connect() fills it,
// HistoryStore owns it through m_connection, and destroying it closes the database. Queries on it
// must be gone by then.
struct HistoryStore::Connection {
    // May be empty, which means the default location. ReopenWhenChanged() hands it to
    // OpenReadOnly() unchanged, so that it is interpreted in the same way again.
    std::string text; // the location as given
    StoreLocation location;
    QString name = NewConnectionName();
    QSqlDatabase db;
    int version = 0;
    std::string historyId;
    bool readOnly = false;
    bool immutable = false;         // SQLite: read as a file nobody changes
    // StillTheOpenedFile() compares the file at the path with this before a write, and
    // ReopenWhenChanged() before a read of an immutable file. Empty for a server.
    std::optional<FileStamp> stamp; // SQLite: the file opened, as it stood then

    // Qt keeps a connection in use as long as a QSqlDatabase refers to it, so the member is
    // emptied before the name is removed. This also runs for a connection that Connect() gave up
    // before registering it, where there is no such name and nothing happens.
    ~Connection() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Opens the connection, again after it broke too. A read-only session on a server is made
    // so here, every time, so that no transaction of a connection opened again can write.
    bool Open(QSqlError& error) {
        if (!db.open()) {
            error = db.lastError();
            return false;
        }
        // For a SQLite file, reading only is settled earlier, by the way of opening that Connect()
        // picks. A server session starts out able to write each time, which is why the statement
        // follows every opening.
        if (!readOnly || location.driver != StoreDriver::Postgres)
            return true;
        QSqlQuery query(db);
        return ExecPlain(query, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", error);
    }

    // Tells a broken connection from a statement that the server refused: only the first is worth
    // opening again and repeating the work for.
    bool Alive() {
        QSqlQuery probe(db);
        return probe.exec("SELECT 1");
    }
};

HistoryStore::HistoryStore() = default;

HistoryStore::~HistoryStore() {
    Close();
}

std::string HistoryStore::DefaultLocation() {
    return DataFolder() + "/history.sqlite";
}

bool HistoryStore::Fail(StoreProblem problem, std::string detail) {
    return Fail({problem, std::move(detail), 0});
}

// Returns false in every case, so that a method returning bool can record the error and leave in
// one statement.
bool HistoryStore::Fail(StoreError error) {
    m_error = std::move(error);
    return false;
}

bool HistoryStore::Open(const std::string& location) {
    return OpenAtVersion(location, kSchemaVersion);
}

// Opens the database but does not look at its schema; that is left to OpenAtVersion() and
// OpenReadOnly(). Returns null with m_error set on failure, and the half-made connection is then
// destroyed with its pointer.
std::unique_ptr<HistoryStore::Connection> HistoryStore::Connect(const std::string& text,
                                                                Access access) {
    // The history open until now is closed first, so a failed attempt leaves none open rather than
    // the former one.
    Close();
    m_error = {};
    auto connection = std::make_unique<Connection>();
    connection->text = text;
    connection->readOnly = access == Access::ReadOnly;
    connection->location = ParseStoreLocation(text.empty() ? DefaultLocation() : text);
    // Refers into the object that the pointer owns, not into the pointer, so it stays valid while
    // the connection lives.
    const StoreLocation& location = connection->location;
    m_shown = location.shown;
    if (!location.error.empty()) {
        Fail(StoreProblem::Failed, location.error);
        return nullptr;
    }
    const bool sqlite = location.driver == StoreDriver::Sqlite;
    const QString driverName = sqlite ? "QSQLITE" : "QPSQL";
    if (!QSqlDatabase::isDriverAvailable(driverName)) {
        Fail(StoreProblem::Unreachable,
             "Qt SQL's driver " + driverName.toStdString() + " is not installed");
        return nullptr;
    }

    QSqlDatabase& db = connection->db;
    if (sqlite) {
        const QFileInfo file(location.path);
        if (connection->readOnly && !file.exists()) {
            // Made only by a program that writes to it.
            Fail(StoreProblem::Unreachable, "there is no such file");
            return nullptr;
        }
        std::error_code made;
        // create_directories() returns false both when it failed and when the folder was already
        // there; only the error code tells the two apart, so both are tested.
        if (!connection->readOnly &&
            !std::filesystem::create_directories(file.absolutePath().toStdString(), made) && made) {
            Fail(StoreProblem::Unreachable, "cannot make the folder " +
                                                file.absolutePath().toStdString() + ": " +
                                                made.message());
            return nullptr;
        }
        const SqlitePlaceFacts facts = ReadPlaceFacts(location.path);
        // Asked only for an existing file that is to be written. A new file has no state of its
        // own yet, and a read-only opening needs no leave to write.
        if (const std::optional<StoreError> refusal =
                connection->readOnly || !file.exists() ? std::nullopt : WriteRefusal(facts)) {
            m_error = *refusal;
            return nullptr;
        }
        const SqliteOpening reading = ReadingOpening(location.path, facts);
        // A file that is missing or has zero bytes becomes a new database when opened for writing,
        // so there is nothing to check. For reading, even an empty file is checked, as nobody
        // would fill it in.
        if (connection->readOnly || (file.exists() && file.size() > 0)) {
            // Done under a connection name of its own and with the reading way of opening, before
            // the real connection is registered. What is found wrong is reported as it is, without
            // the file having been opened for writing here.
            const StoreError check =
                CheckSqliteFile(location.path, connection->name + "-check", reading, facts);
            if (check.problem != StoreProblem::None) {
                m_error = check;
                return nullptr;
            }
        }
        const SqliteOpening opening =
            connection->readOnly ? reading : WritingOpening(location.path);
        connection->immutable = opening.immutable;
        db = QSqlDatabase::addDatabase(driverName, connection->name);
        db.setDatabaseName(opening.databaseName);
        // Driver options are separated by semicolons. The timeout comes first, as in
        // "QSQLITE_BUSY_TIMEOUT=5000;..." when the chosen opening adds its own, so it holds for
        // reading and writing alike.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        if (!opening.options.isEmpty())
            options += ";" + opening.options;
        db.setConnectOptions(options);
    } else {
        db = QSqlDatabase::addDatabase(driverName, connection->name);
        db.setUserName(location.user);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setDatabaseName(location.database);
        db.setConnectOptions(location.options);
    }
    QSqlError error;
    if (!connection->Open(error)) {
        m_error = ErrorAt(location, error, StoreProblem::Unreachable);
        return nullptr;
    }
    // Taken once the connection is open, because a new file may exist only from then on.
    if (sqlite && !(connection->stamp = StampOf(location.path))) {
        Fail(StoreProblem::Unreachable,
             "the file opened cannot be found: " + std::string(std::strerror(errno)));
        return nullptr;
    }
    return connection;
}

// Opens for writing and brings the schema to `version`, which Open() sets to the newest. The
// connection stays local until the last step, so any failure on the way destroys it and leaves no
// history open.
bool HistoryStore::OpenAtVersion(const std::string& text, int version) {
    std::unique_ptr<Connection> connection = Connect(text, Access::ReadWrite);
    if (!connection)
        return false;
    const StoreLocation& location = connection->location;
    QSqlDatabase& db = connection->db;
    QSqlError error;
    QSqlQuery query(db);
    // These run on each opening. SQLite leaves foreign keys unenforced unless a connection asks
    // for them, and ignores the request inside a transaction, so it has to come before the
    // migration. With WAL, synchronous NORMAL may lose the last commits in a power cut but does
    // not corrupt the file.
    if (location.driver == StoreDriver::Sqlite &&
        !(SetWalMode(query) && query.exec(QStringLiteral("PRAGMA foreign_keys = ON")) &&
          query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))))
        return Fail(ErrorAt(location, query.lastError(), StoreProblem::Failed));
    const std::optional<int> found = ReadSchemaVersion(db, location.driver, error);
    if (!found)
        return Fail(ErrorAt(location, error, StoreProblem::Failed));
    // Has to come before MigrateTo(): a schema newer than this program knows must not be migrated
    // by it. The limit is kSchemaVersion, not the version asked for.
    if (*found > kSchemaVersion) {
        m_error = TooNewError(*found);
        return false;
    }
    // The version is read again after the migration, so that what is remembered is what the
    // database holds and not what was asked for. Each step runs only if the one before succeeded,
    // and `error` is left by the step that failed.
    const std::optional<int> migrated = MigrateTo(db, location.driver, version, error)
                                            ? ReadSchemaVersion(db, location.driver, error)
                                            : std::nullopt;
    const std::optional<std::string> historyId =
        migrated ? ReadHistoryId(db, *migrated, error) : std::nullopt;
    if (!historyId)
        return Fail(ErrorAt(location, error, StoreProblem::Failed));
    connection->version = *migrated;
    connection->historyId = *historyId;
    m_connection = std::move(connection);
    return true;
}

bool HistoryStore::OpenReadOnly(const std::string& text) {
    std::unique_ptr<Connection> connection = Connect(text, Access::ReadOnly);
    if (!connection)
        return false;
    QSqlError error;
    const std::optional<int> found =
        ReadSchemaVersion(connection->db, connection->location.driver, error);
    if (!found)
        return Fail(StoreProblem::Failed, error.text().toStdString());
    if (*found > kSchemaVersion) {
        m_error = TooNewError(*found);
        return false;
    }
    // A read-only connection cannot migrate, and the queries are written for the current schema,
    // so after the check above for a newer one only an exact match is accepted. The error carries
    // the version found.
    if (*found < kSchemaVersion) {
        m_error = {StoreProblem::TooOld,
                   Format("the history is at schema %d, older than this program's %d", *found,
                          kSchemaVersion),
                   *found};
        return false;
    }
    const std::optional<std::string> historyId = ReadHistoryId(connection->db, *found, error);
    if (!historyId)
        return Fail(StoreProblem::Failed, error.text().toStdString());
    connection->version = *found;
    connection->historyId = *historyId;
    m_connection = std::move(connection);
    return true;
}

// Tries a writing open first, since only that can create or migrate the history. Reading only is
// the fallback for a file or mount that refuses writes; after another failure its error is kept,
// which a second try would replace.
bool HistoryStore::OpenForReading(const std::string& location) {
    if (Open(location))
        return true;
    const StoreProblem problem = m_error.problem;
    return (problem == StoreProblem::ReadOnlyFile || problem == StoreProblem::ReadOnlyMount) &&
           OpenReadOnly(location);
}

bool HistoryStore::IsReadOnly() const {
    return m_connection && m_connection->readOnly;
}

// Asked before each write. An open connection may go on writing to a file that was deleted or
// replaced at its path, and the test would be lost although the statement succeeded.
bool HistoryStore::StillTheOpenedFile() {
    if (!m_connection || !m_connection->stamp)
        return true; // a server, or nothing open: Attempt() says so
    if (const std::optional<StoreError> gone =
            GoneSince(m_connection->location.path, *m_connection->stamp)) {
        m_error = *gone;
        return false;
    }
    return true;
}

// SQLite neither locks nor watches a file opened as immutable, so changes made by others would go
// unseen or give a mixed result. The file is opened anew when its stamp differs or a WAL has
// appeared beside it, since an immutable connection does not read that.
bool HistoryStore::ReopenWhenChanged() {
    if (!m_connection || !m_connection->immutable)
        return true;
    const QString& path = m_connection->location.path;
    if (StampOf(path) == m_connection->stamp && ReadPlaceFacts(path).walPresent == false)
        return true;
    // A copy, because OpenReadOnly() closes the present connection first and would otherwise be
    // reading a string destroyed with it.
    const std::string text = m_connection->text;
    return OpenReadOnly(text);
}

void HistoryStore::Close() {
    m_connection.reset();
}

bool HistoryStore::IsOpen() const {
    return m_connection != nullptr;
}

int HistoryStore::SchemaVersion() const {
    return m_connection ? m_connection->version : 0;
}

std::string HistoryStore::HistoryId() const {
    return m_connection ? m_connection->historyId : std::string();
}

// Runs `work` on the open connection and returns its result. The result has to be an optional
// whose emptiness means failure; "nothing found" must be a filled optional, hence the nested ones
// below. On a server `work` may run twice, so it has to be repeatable and start its own
// transaction.
template <typename Work> auto HistoryStore::Attempt(Work work) {
    using Result = decltype(work(std::declval<QSqlDatabase&>(), std::declval<QSqlError&>()));
    if (!m_connection) {
        Fail(StoreProblem::Unreachable, "no history is open");
        return Result{};
    }
    if (!ReopenWhenChanged())
        return Result{};
    // Taken only after ReopenWhenChanged(), which may have replaced the connection and its
    // database.
    QSqlDatabase& db = m_connection->db;
    QSqlError error;
    Result result = work(db, error);
    const bool server = m_connection->location.driver == StoreDriver::Postgres;
    // Only a failure with a dead server connection is tried again, and only once. A statement
    // refused on a living connection would be refused again, and a SQLite file has no connection
    // to lose.
    if (!result && server && !m_connection->Alive()) {
        db.close();
        // The first run's error must not be taken for one of the second: MarkBaseline() decides by
        // whether `error` is valid.
        error = QSqlError();
        if (!m_connection->Open(error)) {
            Fail(StoreProblem::Unreachable, error.text().toStdString());
            return Result{};
        }
        result = work(db, error);
        if (!result && !m_connection->Alive()) {
            Fail(StoreProblem::Unreachable, error.text().toStdString());
            return Result{};
        }
    }
    // A filled result is a success even when it holds false or an empty value, so "not found"
    // clears an earlier error too.
    if (result)
        m_error = {};
    else
        Fail(ErrorAt(m_connection->location, error, StoreProblem::Failed));
    return result;
}

std::optional<std::int64_t> HistoryStore::StoreTest(const TestRecord& record, const TestRun& run,
                                                    double otherReferenceC) {
    if (record.asset.id.empty()) {
        Fail(StoreProblem::Failed, "a test is stored under an asset ID, and none was given");
        return std::nullopt;
    }
    if (!StillTheOpenedFile())
        return std::nullopt;
    // With nothing open the SQLite dialect is only a stand-by so that the reference can be bound;
    // Attempt() then fails before using it.
    const SqlDialect& dialect =
        DialectOf(m_connection ? m_connection->location.driver : StoreDriver::Sqlite);
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::int64_t> {
        // The whole transaction lies inside the work, so a repeat on a new connection begins again
        // with its own BEGIN and not in the middle.
        QSqlQuery transaction(db);
        if (!ExecPlain(transaction, dialect.beginWrite, error))
            return std::nullopt;
        const std::optional<std::int64_t> id = InsertTest(db, record, run, otherReferenceC, error);
        if (id && ExecPlain(transaction, "COMMIT", error))
            return id;
        // Reached also when COMMIT itself failed, which can leave the transaction open and block
        // the next one. The outcome of the ROLLBACK is not looked at, so `error` still tells the
        // first failure.
        transaction.exec("ROLLBACK");
        return std::nullopt;
    });
}

// False for a run not stored and also when the question failed; m_error is set only in the second
// case.
bool HistoryStore::HasRun(const std::string& runKey) {
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<bool> {
               QSqlQuery query(db);
               if (!Exec(query, "SELECT 1 FROM tests WHERE run_key = ?", {QStringOfUtf8(runKey)},
                         error))
                   return std::nullopt;
               return query.next();
           })
        .value_or(false);
}

std::optional<StoredRunExtent> HistoryStore::StoredRun(const std::string& runKey) {
    // The outer optional is empty on failure, the inner one when the run is not stored. Attempt()
    // needs the difference to set m_error; the caller gets both as an empty result.
    return Attempt([&](QSqlDatabase& db,
                       QSqlError& error) -> std::optional<std::optional<StoredRunExtent>> {
               QSqlQuery query(db);
               std::optional<StoredRunExtent> stored;
               if (!ReadStoredRun(query, runKey, stored, error))
                   return std::nullopt;
               return stored;
           })
        .value_or(std::nullopt);
}

// Decides whether storing the run again would add anything. With 80 readings stored, a run of 50
// is covered and one of 100 is not. With 80 on both sides, a stored "interrupted" gives way to a
// run that has a real ending, but never the other way round.
bool StoredRunCovers(const StoredRunExtent& stored, const TestRun& run) {
    const int readings = static_cast<int>(run.records.size());
    if (stored.readings != readings)
        return stored.readings > readings;
    // As many readings: only the run's own end tells how an interrupted one really ended.
    return stored.ending != RunEnding::Interrupted || run.ending == RunEnding::Interrupted;
}

std::vector<AssetSummary> HistoryStore::FindAssets(std::string_view text, int limit) {
    // The left join keeps assets without tests. count(t.id) then gives 0, and the latest start is
    // NULL, which toLongLong() below turns into 0.
    const QString sql = QStringLiteral("SELECT %1, count(t.id), max(t.start_wall_ms) FROM assets a"
                                       " LEFT JOIN tests t ON t.asset = a.id"
                                       " GROUP BY a.id ORDER BY a.asset_id")
                            .arg(ColumnsOf("a", kAssetColumns));
    const QString folded = QStringOfUtf8(text).toCaseFolded();
    return Attempt(
               [&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::vector<AssetSummary>> {
                   QSqlQuery query(db);
                   if (!Exec(query, sql, {}, error))
                       return std::nullopt;
                   std::vector<AssetSummary> found;
                   constexpr int kCountColumn = kAssetColumnCount;
                   // The limit counts matches, not rows read, and so cannot be a LIMIT in the
                   // statement, which knows nothing of the search text. It is tested before
                   // next(), so no row is read in vain, and a limit of 0 gives an empty list.
                   while (static_cast<int>(found.size()) < limit && query.next()) {
                       Asset asset = AssetAt(query, 0);
                       if (AssetHolds(asset, folded))
                           found.push_back({std::move(asset), query.value(kCountColumn).toInt(),
                                            query.value(kCountColumn + 1).toLongLong()});
                   }
                   return found;
               })
        .value_or(std::vector<AssetSummary>{});
}

// Finds the exact ID as stored, unlike FindAssets(), which looks for folded text within several
// fields.
std::optional<Asset> HistoryStore::FindAsset(const std::string& assetId) {
    const QString sql =
        QStringLiteral("SELECT %1 FROM assets WHERE asset_id = ?").arg(kAssetColumns);
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::optional<Asset>> {
               QSqlQuery query(db);
               if (!Exec(query, sql, {QStringOfUtf8(assetId)}, error))
                   return std::nullopt;
               return query.next() ? std::optional<Asset>(AssetAt(query, 0)) : std::nullopt;
           })
        .value_or(std::nullopt);
}

std::optional<TestRecord> HistoryStore::LastRecord(const std::string& assetId) {
    const std::optional<Asset> asset = FindAsset(assetId);
    if (!asset)
        return std::nullopt;
    TestRecord record{*asset, {}};
    const std::vector<StoredTest> tests = Tests(assetId);
    // Tests() sorts by start, so the last element is the newest. An asset without tests gives a
    // record with default conditions, and its own data are always as stored now, not as they were
    // at that test.
    if (!tests.empty())
        record.conditions = tests.back().conditions;
    return record;
}

// `condition` and `order` become part of the SQL text, so they have to be fixed strings from this
// code; whatever comes from outside goes in as `value`. The condition needs exactly one mark for
// it.
std::vector<StoredTest> HistoryStore::SelectTests(const char* condition, const char* order,
                                                  const QVariant& value) {
    const QString sql = QStringLiteral("SELECT %1 FROM tests t JOIN assets a ON a.id = t.asset"
                                       " WHERE %2 ORDER BY %3")
                            .arg(StoredTestColumns(), condition, order);
    return Attempt(
               [&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::vector<StoredTest>> {
                   QSqlQuery query(db);
                   if (!Exec(query, sql, {value}, error))
                       return std::nullopt;
                   std::vector<StoredTest> tests;
                   while (query.next())
                       tests.push_back(StoredTestAt(query));
                   return tests;
               })
        .value_or(std::vector<StoredTest>{});
}

std::vector<StoredTest> HistoryStore::Tests(const std::string& assetId) {
    return SelectTests("a.asset_id = ?", "t.start_wall_ms, t.id", QStringOfUtf8(assetId));
}

// Gives, per asset, its first test, its last two, the baseline, and the tests sharing a test_key
// with the first, last or baseline. With tests 1 to 5, each under its own key, and 3 as baseline,
// it gives 1, 3, 4 and 5. Assets without tests are not given. `take` runs while rows are still
// being read, so it must not open or close the store.
bool HistoryStore::ForEachAssetLastTest(const std::function<void(std::vector<StoredTest>)>& take) {
    // Which tests they are is worked out first, an asset at a time on the index of its tests;
    // only those are read whole.
    const QString newest = QStringLiteral(
        "FROM tests WHERE asset = a.id ORDER BY start_wall_ms DESC, id DESC LIMIT 1");
    // A missing value is NULL and matches no row: an asset with one test has no previous_id, one
    // without a baseline no baseline_key. That baseline subquery must find a single row at most,
    // which MarkBaseline() sees to. MATERIALIZED has these lookups done once for each asset
    // instead of again for each joined test.
    const QString sql =
        QStringLiteral(
            "WITH judged AS MATERIALIZED (SELECT a.id AS asset,"
            " (SELECT id FROM tests WHERE asset = a.id ORDER BY start_wall_ms, id LIMIT 1)"
            " AS first_id, (SELECT id %1) AS last_id, (SELECT id %1 OFFSET 1) AS previous_id,"
            " (SELECT test_key %1) AS last_key,"
            " (SELECT test_key FROM tests WHERE asset = a.id ORDER BY start_wall_ms, id LIMIT 1)"
            " AS first_key,"
            " (SELECT test_key FROM tests WHERE asset = a.id AND baseline = 1) AS baseline_key"
            " FROM assets a)"
            " SELECT %2 FROM judged j JOIN tests t ON t.asset = j.asset"
            " JOIN assets a ON a.id = t.asset"
            " WHERE t.id IN (j.first_id, j.last_id, j.previous_id) OR t.baseline = 1"
            " OR t.test_key IN (j.last_key, j.first_key, j.baseline_key) ORDER BY a.asset_id, "
            "t.start_wall_ms, t.id")
            .arg(newest, StoredTestColumns());
    // The assets already given: when a broken connection makes the statement run anew, their
    // tests are not given twice.
    std::unordered_set<std::string> given;
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<bool> {
               QSqlQuery query(db);
               if (!Exec(query, sql, {}, error))
                   return std::nullopt;
               std::vector<StoredTest> tests;
               // The ID is entered only when there are tests to give, and a second entry fails,
               // which drops the repeated ones. clear() is needed after the move as well, since a
               // moved-from vector has no defined content.
               const auto give = [&] {
                   if (!tests.empty() && given.insert(tests.front().assetId).second)
                       take(std::move(tests));
                   tests.clear();
               };
               while (query.next()) {
                   StoredTest test = StoredTestAt(query);
                   // Works because the statement sorts by asset ID first: a different ID means
                   // that the former asset is complete.
                   if (!tests.empty() && tests.front().assetId != test.assetId)
                       give();
                   tests.push_back(std::move(test));
               }
               // The last asset has no row after it to trigger the call. With no rows at all this
               // does nothing.
               give();
               return true;
           })
        .value_or(false);
}

std::optional<StoredTest> HistoryStore::Test(std::int64_t testId) {
    std::vector<StoredTest> found =
        SelectTests("t.id = ?", "t.id", QVariant(static_cast<qlonglong>(testId)));
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// Several stored tests can share one key; they come in the order of their steps, and by start
// where a step occurs more than once.
std::vector<StoredTest> HistoryStore::Measurements(const std::string& testKey) {
    return SelectTests("t.test_key = ?", "t.step, t.start_wall_ms, t.id", QStringOfUtf8(testKey));
}

std::vector<DueAsset> HistoryStore::DueWithin(int days, std::int64_t nowWallMs) {
    const QString sql = QStringLiteral("SELECT %1, max(t.start_wall_ms) FROM assets a"
                                       " LEFT JOIN tests t ON t.asset = a.id"
                                       " WHERE a.test_interval_months IS NOT NULL GROUP BY a.id")
                            .arg(ColumnsOf("a", kAssetColumns));
    constexpr std::int64_t kDayMs = std::int64_t{24} * 60 * 60 * 1000;
    // Computed in 64 bits: 30 days are already 2,592,000,000 ms, more than an int holds.
    const std::int64_t limit = nowWallMs + days * kDayMs;
    // Months are counted on the engineer's own calendar.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    std::vector<DueAsset> due =
        Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::vector<DueAsset>> {
            QSqlQuery query(db);
            if (!Exec(query, sql, {}, error))
                return std::nullopt;
            std::vector<DueAsset> found;
            while (query.next()) {
                // The starting values are those of an asset never tested: due at this moment, but
                // not overdue. It is therefore listed for 0 days or more.
                DueAsset asset{AssetAt(query, 0), std::nullopt, nowWallMs, false};
                const QVariant last = query.value(kAssetColumnCount);
                if (!last.isNull()) {
                    asset.lastTestWallMs = last.toLongLong();
                    asset.dueWallMs = AddCalendarMonths(
                        *asset.lastTestWallMs, asset.asset.testIntervalMonths.value_or(0), zone);
                    // Due at exactly this moment is not yet overdue. Assets long overdue pass the
                    // limit below as well, since it only cuts off the later side.
                    asset.overdue = asset.dueWallMs < nowWallMs;
                }
                if (asset.dueWallMs <= limit)
                    found.push_back(std::move(asset));
            }
            return found;
        }).value_or(std::vector<DueAsset>{});
    // The overdue are due before all others, so that the order of dates puts them first.
    std::sort(due.begin(), due.end(), [](const DueAsset& a, const DueAsset& b) {
        // The ID decides between equal dates, which happens with several untested assets, as all
        // of them are due at nowWallMs. Without it their order could differ between calls.
        return std::tie(a.dueWallMs, a.asset.id) < std::tie(b.dueWallMs, b.asset.id);
    });
    return due;
}

std::vector<RunRecord> HistoryStore::Readings(std::int64_t testId) {
    const QString sql =
        QStringLiteral("SELECT t.start_wall_ms, %1 FROM readings r JOIN tests t ON t.id = r.test"
                       " WHERE r.test = ? ORDER BY r.seq")
            .arg(kReadingReadColumns);
    return Attempt(
               [&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::vector<RunRecord>> {
                   QSqlQuery query(db);
                   if (!Exec(query, sql, {QVariant(static_cast<qlonglong>(testId))}, error))
                       return std::nullopt;
                   std::vector<RunRecord> readings;
                   while (query.next())
                       readings.push_back(ReadingAt(query, 1, query.value(0).toLongLong()));
                   return readings;
               })
        .value_or(std::vector<RunRecord>{});
}

bool HistoryStore::MarkBaseline(std::int64_t testId) {
    const SqlDialect& dialect =
        DialectOf(m_connection ? m_connection->location.driver : StoreDriver::Sqlite);
    const QVariant id(static_cast<qlonglong>(testId));
    if (!StillTheOpenedFile())
        return false;
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<bool> {
               QSqlQuery query(db);
               if (!ExecPlain(query, dialect.beginWrite, error))
                   return std::nullopt;
               // The old mark goes first: an asset never has two.
               const bool marked =
                   Exec(query,
                        "UPDATE tests SET baseline = 0 WHERE baseline = 1 AND asset ="
                        " (SELECT asset FROM tests WHERE id = ?)",
                        {id}, error) &&
                   Exec(query, "UPDATE tests SET baseline = 1 WHERE id = ?", {id}, error) &&
                   query.numRowsAffected() == 1;
               if (marked && ExecPlain(query, "COMMIT", error))
                   return true;
               query.exec("ROLLBACK");
               // An unknown test is no failure of the store.
               return error.isValid() ? std::nullopt : std::optional<bool>(false);
           })
        .value_or(false);
}

// Empty when the instrument is not known. RememberCalibration() stores no empty date, so an empty
// answer does not stand for a stored one.
std::string HistoryStore::CalibrationDue(const std::string& instrument) {
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::string> {
               QSqlQuery query(db);
               if (!Exec(query, "SELECT calibration_due FROM instruments WHERE identity = ?",
                         {QStringOfUtf8(instrument)}, error))
                   return std::nullopt;
               return query.next() ? query.value(0).toString().toStdString() : std::string();
           })
        .value_or(std::string());
}

// A mark to be compared for equality only: a different one means that the history may have
// changed. SQLite's data_version moves when another connection commits, not for this connection's
// own commits. A server's snapshot covers all its databases, so it can also move without a change
// here.
std::optional<std::string> HistoryStore::ChangeMark() {
    const bool sqlite = m_connection && m_connection->location.driver == StoreDriver::Sqlite;
    return Attempt([&](QSqlDatabase& db, QSqlError& error) -> std::optional<std::string> {
        QSqlQuery query(db);
        if (!ExecPlain(query, sqlite ? "PRAGMA data_version" : "SELECT pg_current_snapshot()::text",
                       error) ||
            !query.next())
            return std::nullopt;
        // A data_version counts on one connection only: one opened anew (a read-only copy that
        // changed) marks itself by its name.
        const QString mark = query.value(0).toString();
        // The name is read here, inside the work, because Attempt() may have just replaced the
        // connection. A mark looks like "kesto-history-3:7"; after a reopening the number before
        // the colon differs, even if the count happens to be the same.
        return (sqlite ? m_connection->name + ":" + mark : mark).toStdString();
    });
}
