// The history store on SQLite and on PostgreSQL alike: what goes in comes out exactly, once per
// run; search, baseline marks and calibration dates; the schema's migrations and its refusals.
#include "RunRecordFields.h"
#include "SampleTests.h"
#include "StoreFixture.h"
#include "StoredFields.h"

#include "history/DerivedValueText.h"
#include "history/HistoryStore.h"
#include "history/StoreLocation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

namespace {

constexpr double kOtherReferenceC = 20;

std::set<std::string> Ids(const std::vector<AssetSummary>& found) {
    std::set<std::string> ids;
    for (const AssetSummary& summary : found)
        ids.insert(summary.asset.id);
    return ids;
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_P(StoreOnBackend, KeepsEveryFieldOfATestAndItsReadingsExactly) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const TestRecord record = FullRecord("M-7 \"north\" 电机");
    TestRun run = SampleRun("20240105-101500_ST5520_000123", 600);
    run.ending = RunEnding::LineLost;
    run.records[3].text = " 1,234E+09 \"G\""; // quotes, comma and blank kept as received
    run.records[4].text = "溢出";
    run.records[4].ohms.reset();
    run.records[4].gap = RecordGap::Unreadable;

    const std::optional<std::int64_t> id = store.StoreTest(record, run, kOtherReferenceC);
    ASSERT_TRUE(id) << store.Error().detail;

    const std::optional<StoredTest> test = store.Test(*id);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->assetId, record.asset.id);
    EXPECT_EQ(test->runKey, run.runKey);
    EXPECT_EQ(test->startWallMs, run.startWallMs);
    EXPECT_EQ(test->interval, run.interval);
    EXPECT_EQ(test->durationSeconds, run.DurationSeconds());
    EXPECT_EQ(test->ending, RunEnding::LineLost);
    EXPECT_EQ(test->instrument, run.instrument);
    EXPECT_FALSE(test->baselineMarked);
    EXPECT_EQ(Fields(test->conditions), Fields(record.conditions));
    const TestFigures figures = FiguresOfTest(run.Figures(), record, kOtherReferenceC);
    ASSERT_TRUE(figures.r10minCorrected && figures.pi); // the fixture has what the figures need
    EXPECT_NE(figures.acceptance.verdict, Verdict::NotAssessed);
    EXPECT_EQ(Fields(test->figures), Fields(figures));

    const std::vector<RunRecord> readings = store.Readings(*id);
    ASSERT_EQ(readings.size(), run.records.size());
    for (std::size_t n = 0; n < readings.size(); ++n)
        ASSERT_EQ(Fields(readings[n]), Fields(run.records[n])) << "reading " << n;

    const std::optional<Asset> asset = store.FindAsset(record.asset.id);
    ASSERT_TRUE(asset);
    EXPECT_EQ(Fields(*asset), Fields(record.asset));
    const std::optional<TestRecord> last = store.LastRecord(record.asset.id);
    ASSERT_TRUE(last);
    EXPECT_EQ(Fields(last->conditions), Fields(record.conditions));
}

TEST_P(StoreOnBackend, AStoredTestOfAnyKindReadsBackItsCriterionAndWhyItWasNotAssessed) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    struct Case {
        AssetKind kind;
        std::optional<double> ratedKv;
        double testVolts;
        NotAssessedWhy why;
    };
    int runs = 0;
    for (const Case& c :
         {Case{AssetKind::RotatingMachine, 0.4, 500, NotAssessedWhy::None},
          Case{AssetKind::Cable, 0.4, 1000, NotAssessedWhy::None},
          Case{AssetKind::Cable, 0.4, 500, NotAssessedWhy::TestedBelowTableVoltage},
          Case{AssetKind::Transformer, 11, 1000, NotAssessedWhy::RatedAboveTable}}) {
        TestRecord record = FullRecord("A-" + std::to_string(++runs));
        record.asset.kind = c.kind;
        record.asset.ratedKv = c.ratedKv;
        record.conditions.testVolts = c.testVolts;
        const TestRun run = SampleRun("run-" + std::to_string(runs), 600);
        const std::optional<std::int64_t> id = store.StoreTest(record, run, kOtherReferenceC);
        ASSERT_TRUE(id) << store.Error().detail;
        const TestFigures figures = FiguresOfTest(run.Figures(), record, kOtherReferenceC);
        EXPECT_EQ(figures.acceptance.why, c.why);
        EXPECT_EQ(figures.acceptance.criterion, CriterionFor(c.kind));
        const std::optional<StoredTest> test = store.Test(*id);
        ASSERT_TRUE(test);
        EXPECT_EQ(Fields(test->figures), Fields(figures)) << runs;
    }
}

TEST_P(StoreOnBackend, StoresARunOnceUnderItsKey) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const TestRun run = SampleRun("run-a", 300);
    const std::optional<std::int64_t> first = store.StoreTest(FullRecord("P1"), run, 20);
    ASSERT_TRUE(first) << store.Error().detail;
    EXPECT_TRUE(store.HasRun("run-a"));
    EXPECT_FALSE(store.HasRun("run-b"));

    // Again, even under another asset: the id stored then, and nothing new.
    EXPECT_EQ(store.StoreTest(FullRecord("P2"), run, 20), first);
    EXPECT_EQ(store.Tests("P1").size(), 1u);
    EXPECT_FALSE(store.FindAsset("P2"));
    EXPECT_EQ(store.Readings(*first).size(), run.records.size());
}

TEST_P(StoreOnBackend, FindsAssetsByAnyPartOfIdDescriptionOrLocation) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const std::vector<Asset> assets = {
        {"PUMP-1", "Cooling water pump", "Hall A", AssetKind::RotatingMachine, {}, {}, {}},
        {"pump_2", "100% spare", "Hall B", AssetKind::RotatingMachine, {}, {}, {}},
        {"FAN-1", "Fan", "Roof_deck", AssetKind::Other, {}, {}, {}},
        {"Mixer", "blend 50%_50", "Yard", AssetKind::Other, {}, {}, {}},
        {"MÄLARE-1", "Översvämningspump", "电机房", AssetKind::RotatingMachine, {}, {}, {}},
    };
    int run = 0;
    for (const Asset& asset : assets) {
        TestRecord record{asset, {}};
        ASSERT_TRUE(store.StoreTest(record, SampleRun("run" + std::to_string(++run), 5), 20))
            << store.Error().detail;
    }
    ASSERT_TRUE(
        store.StoreTest(TestRecord{assets[0], {}}, SampleRun("run9", 5, 1800000000000), 20));

    struct Case {
        std::string text;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"", {"PUMP-1", "pump_2", "FAN-1", "Mixer", "MÄLARE-1"}},
        {"pump", {"PUMP-1", "pump_2", "MÄLARE-1"}}, // either case
        {"mälare", {"MÄLARE-1"}},                   // either case beyond ASCII
        {"ÖVERSVÄMNING", {"MÄLARE-1"}},
        {"电机", {"MÄLARE-1"}},
        {"HALL b", {"pump_2"}},              // location
        {"_", {"pump_2", "FAN-1", "Mixer"}}, // a literal _, not any one character
        {"%", {"pump_2", "Mixer"}},          // a literal %, not anything
        {"%_", {"Mixer"}},
        {"p_m", {}},
        {"nowhere", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(store.FindAssets(c.text)), c.expected) << "'" << c.text << "'";

    const std::vector<AssetSummary> pumps = store.FindAssets("PUMP-1");
    ASSERT_EQ(pumps.size(), 1u);
    EXPECT_EQ(pumps[0].tests, 2);
    EXPECT_EQ(pumps[0].lastTestWallMs, 1800000000000);
    EXPECT_EQ(store.FindAssets("", 2).size(), 2u);
}

TEST_P(StoreOnBackend, OneBaselinePerAsset) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    std::vector<std::int64_t> ids;
    for (int n = 0; n < 3; ++n)
        ids.push_back(*store.StoreTest(
            FullRecord("A"), SampleRun("a" + std::to_string(n), 5, kSampleStartMs + n * 1000), 20));
    const std::int64_t other = *store.StoreTest(FullRecord("B"), SampleRun("b", 5), 20);
    ASSERT_TRUE(store.MarkBaseline(other));

    auto marks = [&] {
        std::vector<bool> marked;
        for (const StoredTest& test : store.Tests("A"))
            marked.push_back(test.baselineMarked);
        return marked;
    };
    ASSERT_TRUE(store.MarkBaseline(ids[1]));
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    ASSERT_TRUE(store.MarkBaseline(ids[2]));
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(store.Test(other)->baselineMarked); // another asset's mark stays
    EXPECT_FALSE(store.MarkBaseline(ids[2] + 1000));
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
}

TEST_P(StoreOnBackend, RemembersTheLastCalibrationDueDateOfEachInstrument) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    TestRecord record = FullRecord("C");
    const std::string identity = record.conditions.instrument;
    ASSERT_TRUE(store.StoreTest(record, SampleRun("c1", 5), 20));
    EXPECT_EQ(store.CalibrationDue(identity), "2025-06-30");

    record.conditions.calibrationDue = "2026-06-30";
    ASSERT_TRUE(store.StoreTest(record, SampleRun("c2", 5), 20));
    record.conditions.calibrationDue.clear(); // not known this time: the last one stays
    ASSERT_TRUE(store.StoreTest(record, SampleRun("c3", 5), 20));
    EXPECT_EQ(store.CalibrationDue(identity), "2026-06-30");
    EXPECT_EQ(store.CalibrationDue("ST5520,999999,1.02"), "");
}

TEST_P(StoreOnBackend, KeepsAssetIdsExactlyAsTyped) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    std::string kilobyte;
    while (kilobyte.size() < 1024)
        kilobyte += "Motor 'ß' \"x\" 电机 % _ \\ ";
    const std::string ids[] = {"O'Brien \"pump\"", "'; DROP TABLE tests; --",
                               "电机-3号",         " leading and trailing ",
                               "100%_done\\",      kilobyte};
    int run = 0;
    for (const std::string& id : ids) {
        TestRecord record = FullRecord(id);
        ASSERT_TRUE(store.StoreTest(record, SampleRun("k" + std::to_string(++run), 5), 20))
            << store.Error().detail;
    }
    for (const std::string& id : ids) {
        const std::optional<Asset> asset = store.FindAsset(id);
        ASSERT_TRUE(asset) << id;
        EXPECT_EQ(asset->id, id);
        const std::vector<StoredTest> tests = store.Tests(id);
        ASSERT_EQ(tests.size(), 1u) << id;
        EXPECT_EQ(tests[0].assetId, id);
        EXPECT_TRUE(Ids(store.FindAssets(id)).contains(id)) << id;
    }
    EXPECT_EQ(Ids(store.FindAssets("")).size(), std::size(ids));
}

TEST_P(StoreOnBackend, ANewDatabaseIsMadeAtTheCurrentSchema) {
    const std::string location = NewLocation();
    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    EXPECT_EQ(store.SchemaVersion(), HistoryStore::kSchemaVersion);
    store.Close();
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    EXPECT_EQ(store.SchemaVersion(), HistoryStore::kSchemaVersion);
}

TEST_P(StoreOnBackend, ADatabaseOfTheFirstSchemaIsUpgradedWithItsData) {
    const std::string location = NewLocation();
    HistoryStore store;
    ASSERT_TRUE(store.OpenAtVersion(location, 1)) << store.Error().detail;
    ASSERT_EQ(store.SchemaVersion(), 1);
    store.Close();
    // Rows as the first schema held them.
    RunDirectly(location,
                {{"INSERT INTO assets (asset_id, kind) VALUES (?, ?)", {"OLD-1", "cable"}},
                 {"INSERT INTO tests (asset, run_key, start_wall_ms, identity, calibration_due,"
                  " r1min) VALUES ((SELECT id FROM assets WHERE asset_id = ?), ?, ?, ?, ?, ?)",
                  {"OLD-1", "old-run", qlonglong(1600000000000), "ST5520,1", "2024-01-31", 2.5e9}},
                 {"INSERT INTO readings (test, seq, number, elapsed_ms, ohms, value, flags)"
                  " VALUES ((SELECT id FROM tests WHERE run_key = ?), 0, 1, 1000, ?, ?, 0)",
                  {"old-run", 2.5e9, "2.500E+09"}}});
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    EXPECT_EQ(store.SchemaVersion(), HistoryStore::kSchemaVersion);
    const std::vector<StoredTest> tests = store.Tests("OLD-1");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].figures.r1min, 2.5e9);
    EXPECT_FALSE(tests[0].baselineMarked);
    const std::vector<RunRecord> readings = store.Readings(tests[0].id);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].text, "2.500E+09");
    EXPECT_EQ(readings[0].wallMs, 1600000001000);
    // What the second schema adds works on the old rows.
    EXPECT_EQ(store.CalibrationDue("ST5520,1"), "2024-01-31");
    EXPECT_TRUE(store.MarkBaseline(tests[0].id));
    EXPECT_TRUE(store.StoreTest(FullRecord("OLD-1"), SampleRun("new-run", 5), 20));
    EXPECT_EQ(store.Tests("OLD-1").size(), 2u);
}

TEST_P(StoreOnBackend, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone) {
    const std::string location = NewLocation();
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    }
    const bool sqlite = GetParam() == Backend::Sqlite;
    RunDirectly(
        location,
        {{sqlite ? "PRAGMA user_version = 99" : "UPDATE schema_version SET version = 99", {}}});
    if (HasFatalFailure())
        return;
    const std::string before = sqlite ? FileBytes(location) : std::string();

    HistoryStore store;
    EXPECT_FALSE(store.Open(location));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.Error().problem, StoreProblem::TooNew);
    EXPECT_EQ(store.Error().foundVersion, 99);
    EXPECT_NE(store.Error().detail.find("newer version"), std::string::npos)
        << store.Error().detail;
    if (sqlite) {
        EXPECT_EQ(FileBytes(location), before);
        return;
    }
    QSqlDatabase db = OpenDirectly(location, "check");
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT version FROM schema_version"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 99);
        EXPECT_FALSE(query.next());
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreOnBackend,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A file that is not a database, or one cut short, is reported and not touched.
TEST(SqliteStore, RefusesAFileThatIsNotADatabaseAndLeavesItAlone) {
    TempDir temp;
    const std::string real = (temp.path() / "real.sqlite").string();
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(real)) << store.Error().detail;
        ASSERT_TRUE(store.StoreTest(FullRecord("R"), SampleRun("r", 3000), 20));
    }
    const std::string database = FileBytes(real);
    ASSERT_GT(database.size(), 8 * 4096u);
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());

    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"a text file", "history\n"},
        {"a database's header on noise", database.substr(0, 100) + noise},
        {"a database cut short", database.substr(0, database.size() / 2)},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = (temp.path() / "damaged.sqlite").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        HistoryStore store;
        EXPECT_FALSE(store.Open(path)) << what;
        EXPECT_EQ(store.Error().problem, StoreProblem::NotADatabase)
            << what << ": " << store.Error().detail;
        EXPECT_EQ(FileBytes(path), bytes) << what;
    }
}

TEST(StoreLocation, RefusesAPasswordAndNeverShowsIt) {
    HistoryStore store;
    EXPECT_FALSE(store.Open("postgresql://kesto:s3cret@db.example/history"));
    EXPECT_EQ(store.Error().problem, StoreProblem::Failed);
    EXPECT_NE(store.Error().detail.find(".pgpass"), std::string::npos) << store.Error().detail;
    EXPECT_EQ(store.Error().detail.find("s3cret"), std::string::npos);
    EXPECT_EQ(store.ShownLocation().find("s3cret"), std::string::npos);
}

// Only a text that the resistance gives back byte for byte is left out of the store.
TEST(DerivedValueText, OnlyATextWrittenBackExactlyIsDerivable) {
    struct Case {
        double ohms;
        const char* text;
        std::optional<int> decimals;
    };
    const Case cases[] = {
        {1.234e9, "1.234E+09", 3},   {1e9, "1.00E+09", 2},        {5e9, "5E+09", 0},
        {9.9e-1, "9.9E-01", 1},      {1.234e9, " 1.234E+09", {}}, {1.234e9, "1.234e+09", {}},
        {1.234e9, "1.234E+009", {}}, {1.2346e9, "1.234E+09", {}}, {1.234e9, "1234000000", {}},
        {1.234e9, "OVER", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DerivableDecimals(c.ohms, c.text), c.decimals) << c.text;
        if (c.decimals) {
            EXPECT_EQ(DerivedValueText(c.ohms, *c.decimals), c.text);
        }
    }
}

TEST(StoreLocation, ReadsTheConnectionFromTheUri) {
    struct Case {
        std::string text;
        StoreDriver driver;
        QString path, user, host, database, options;
        int port;
        bool refused;
    };
    const Case cases[] = {
        {"/var/kesto/h.sqlite",
         StoreDriver::Sqlite,
         "/var/kesto/h.sqlite",
         {},
         {},
         {},
         {},
         -1,
         false},
        {"sqlite:rel/h.sqlite", StoreDriver::Sqlite, "rel/h.sqlite", {}, {}, {}, {}, -1, false},
        {"postgresql://kesto@db.example:5433/history",
         StoreDriver::Postgres,
         {},
         "kesto",
         "db.example",
         "history",
         {},
         5433,
         false},
        {"postgres://ana@x/hist?host=/run/postgresql&sslmode=require",
         StoreDriver::Postgres,
         {},
         "ana",
         "/run/postgresql",
         "hist",
         "sslmode=require",
         -1,
         false},
        {"postgresql://u@h/d?options=-c%20a=b;c",
         StoreDriver::Postgres,
         {},
         {},
         {},
         {},
         {},
         -1,
         true},
    };
    for (const Case& c : cases) {
        const StoreLocation location = ParseStoreLocation(c.text);
        EXPECT_EQ(location.driver, c.driver) << c.text;
        EXPECT_EQ(!location.error.empty(), c.refused) << c.text << ": " << location.error;
        if (c.refused)
            continue;
        EXPECT_EQ(location.path, c.path) << c.text;
        EXPECT_EQ(location.user, c.user) << c.text;
        EXPECT_EQ(location.host, c.host) << c.text;
        EXPECT_EQ(location.database, c.database) << c.text;
        EXPECT_EQ(location.options, c.options) << c.text;
        EXPECT_EQ(location.port, c.port) << c.text;
    }
}

} // namespace
