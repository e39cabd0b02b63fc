// A history of the second schema opened by this program: upgraded in place, every row and every
// test read back as it was, on a file kept from then and on the PostgreSQL server alike.
#include "RunRecordFields.h"
#include "SampleTests.h"
#include "StoreFixture.h"
#include "StoredFields.h"

#include "history/HistoryStore.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <filesystem>
#include <map>

#ifndef KESTO_HISTORY_FIXTURES
#error "KESTO_HISTORY_FIXTURES names the folder of the history files kept for the tests"
#endif

namespace {

// What fixtures/history-schema2.sqlite holds. It was written by the program of schema 2, which
// stored each of these with HistoryStore::StoreTest(OldRecord(test), OldRun(test), 20) and then
// marked the baseline.
struct OldTest {
    const char* asset;
    AssetKind kind;
    const char* runKey;
    int readings;
    std::int64_t startWallMs;
    bool baseline;
};

const OldTest kOldTests[] = {
    {"M-1", AssetKind::RotatingMachine, "20240105-091500_ST5520_000123", 660, kSampleStartMs,
     false},
    {"M-1", AssetKind::RotatingMachine, "20240705-091500_ST5520_000123", 660,
     kSampleStartMs + 182 * kDayMs, true},
    {"C-1", AssetKind::Cable, "20240212-091500_ST5520_000123", 90, kSampleStartMs + 38 * kDayMs,
     false},
    {"T-1", AssetKind::Transformer, "20240301-091500_ST5520_000123", 120,
     kSampleStartMs + 56 * kDayMs, false},
};
constexpr double kOldReferenceC = 20;

TestRecord OldRecord(const OldTest& test) {
    TestRecord record = FullRecord(test.asset);
    record.asset.kind = test.kind;
    // The second schema planned no tests.
    record.asset.testIntervalMonths.reset();
    record.asset.procedure.clear();
    return record;
}

TestRun OldRun(const OldTest& test) {
    return SampleRun(test.runKey, test.readings, test.startWallMs);
}

// The tables of the second schema and the columns that order their rows.
const std::pair<const char*, const char*> kOldTables[] = {
    {"assets", "id"}, {"tests", "id"}, {"readings", "test, seq"}, {"instruments", "identity"}};

// Every row of the second schema's tables, in its columns of then, each row as text.
using TableRows = std::map<std::string, std::vector<std::string>>;

TableRows OldRows(const std::string& location, const std::map<std::string, QStringList>& columns) {
    TableRows rows;
    const QString name = "rows";
    {
        QSqlDatabase db = OpenDirectly(location, name);
        for (const auto& [table, order] : kOldTables) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                       .arg(columns.at(table).join(", "), table, order)))
                << table;
            while (query.next()) {
                QStringList values;
                for (int n = 0; n < query.record().count(); ++n)
                    values << (query.isNull(n) ? "NULL" : query.value(n).toString());
                rows[table].push_back(values.join('|').toStdString());
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

std::map<std::string, QStringList> ColumnsNow(const std::string& location) {
    std::map<std::string, QStringList> columns;
    const QString name = "columns";
    {
        QSqlDatabase db = OpenDirectly(location, name);
        for (const auto& [table, order] : kOldTables) {
            const QSqlRecord record = db.record(table);
            for (int n = 0; n < record.count(); ++n)
                columns[table] << record.fieldName(n);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return columns;
}

// Opens the history at `location`, of the second schema, with this program and checks that it
// was upgraded with every row and every test as it was.
void ExpectUpgradedWithEverything(const std::string& location) {
    const std::map<std::string, QStringList> columns = ColumnsNow(location);
    ASSERT_EQ(columns.size(), std::size(kOldTables));
    const TableRows before = OldRows(location, columns);
    ASSERT_EQ(before.at("tests").size(), std::size(kOldTests));

    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    EXPECT_EQ(store.SchemaVersion(), HistoryStore::kSchemaVersion);
    EXPECT_EQ(OldRows(location, columns), before);

    for (const OldTest& old : kOldTests) {
        SCOPED_TRACE(old.runKey);
        const TestRecord record = OldRecord(old);
        const TestRun run = OldRun(old);
        const std::optional<Asset> asset = store.FindAsset(old.asset);
        ASSERT_TRUE(asset);
        EXPECT_EQ(Fields(*asset), Fields(record.asset));
        const std::vector<StoredTest> tests = store.Tests(old.asset);
        const auto test = std::find_if(tests.begin(), tests.end(),
                                       [&](const StoredTest& t) { return t.runKey == old.runKey; });
        ASSERT_NE(test, tests.end());
        EXPECT_EQ(test->startWallMs, run.startWallMs);
        EXPECT_EQ(test->baselineMarked, old.baseline);
        EXPECT_FALSE(test->place); // a test of one run
        EXPECT_EQ(Fields(test->conditions), Fields(record.conditions));
        EXPECT_EQ(Fields(test->figures),
                  Fields(FiguresOfTest(run.Figures(), record, kOldReferenceC)));
        const std::vector<RunRecord> readings = store.Readings(test->id);
        ASSERT_EQ(readings.size(), run.records.size());
        for (std::size_t n = 0; n < readings.size(); ++n)
            ASSERT_EQ(Fields(readings[n]), Fields(run.records[n])) << "reading " << n;
    }
    EXPECT_EQ(store.CalibrationDue(FullRecord("").conditions.instrument), "2025-06-30");

    // What the new schema adds works beside the old rows.
    TestRecord measured = FullRecord("M-1");
    measured.place = MeasurementPlace{
        "after-upgrade", "motor-phases", 1, "U-E", {{1, "U-E", 500}, {2, "V-E", 500}}};
    ASSERT_TRUE(store.StoreTest(measured, SampleRun("new-run", 5), kOldReferenceC))
        << store.Error().detail;
    const std::vector<StoredTest> after = store.Measurements("after-upgrade");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().place->plan, measured.place->plan);
    EXPECT_EQ(store.Tests("M-1").size(), 3u);
    EXPECT_EQ(store.FindAsset("M-1")->testIntervalMonths, measured.asset.testIntervalMonths);
}

TEST(SchemaUpgrade, AFileOfTheSecondSchemaIsUpgradedInPlaceWithEveryTest) {
    TempDir temp;
    const std::string location = (temp.path() / "history.sqlite").string();
    std::filesystem::copy_file(KESTO_HISTORY_FIXTURES "/history-schema2.sqlite", location);
    {
        const QString name = "version";
        {
            QSqlDatabase db = OpenDirectly(location, name);
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec("PRAGMA user_version") && query.next());
            ASSERT_EQ(query.value(0).toInt(), 2);
        }
        QSqlDatabase::removeDatabase(name);
    }
    ExpectUpgradedWithEverything(location);
}

// The kept file's rows copied into a new database of the second schema on the server.
void CopyOldRows(const std::string& from, const std::string& to) {
    const std::map<std::string, QStringList> columns = ColumnsNow(from);
    std::vector<std::pair<QString, QVariantList>> inserts;
    const QString name = "copy-from";
    {
        QSqlDatabase db = OpenDirectly(from, name);
        for (const auto& [table, order] : kOldTables) {
            QStringList marks;
            for (qsizetype n = 0; n < columns.at(table).size(); ++n)
                marks << "?";
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, columns.at(table).join(", "), marks.join(", "));
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                       .arg(columns.at(table).join(", "), table, order)));
            while (query.next()) {
                QVariantList values;
                for (int n = 0; n < query.record().count(); ++n)
                    values << query.value(n);
                inserts.emplace_back(insert, values);
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    // The rows keep their ids: the generated keys go on after them.
    for (const char* table : {"assets", "tests"})
        inserts.emplace_back(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'),"
                                            " (SELECT max(id) FROM %1))")
                                 .arg(table),
                             QVariantList{});
    RunDirectly(to, inserts);
}

TEST(SchemaUpgrade, ADatabaseOfTheSecondSchemaOnTheServerIsUpgradedWithEveryTest) {
    const std::string location = SharedPostgres().CreateDatabase("history_schema2");
    {
        HistoryStore store;
        ASSERT_TRUE(store.OpenAtVersion(location, 2)) << store.Error().detail;
        ASSERT_EQ(store.SchemaVersion(), 2);
    }
    CopyOldRows(KESTO_HISTORY_FIXTURES "/history-schema2.sqlite", location);
    if (HasFatalFailure())
        return;
    ExpectUpgradedWithEverything(location);
}

} // namespace
