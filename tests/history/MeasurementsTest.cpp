// Tests of several measurements and the tests due, on SQLite and on PostgreSQL alike: the place
// of each measurement read back, the measurements of one test in step order, the asset's plan
// kept or replaced, the assets whose tests are due, and of each asset the tests that judge its
// last.
#include "SampleTests.h"
#include "StoreFixture.h"

#include "engine/Format.h"
#include "history/HistoryStore.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Runs a real HistoryStore through its public calls and checks what comes back, once for each
// backend named in the suite at the end. Each test opens a store at a new location, writes records
// with StoreTest and compares the answers with expectations written out by hand or worked out from
// the same tables. Where a case needs a row that StoreTest is not used for, it goes in by SQL
// beside the open store. The helpers build records that share one plan and tie the fields of a
// place together, so that a whole place compares in one check.
auto PlaceFields(const MeasurementPlace& p) {
    return std::tie(p.testKey, p.procedure, p.step, p.point, p.plan);
}

const std::vector<PlannedStep> kPhasesPlan = {{1, "U-E", 500}, {2, "V-E", 500}, {3, "W-E", 500}};

// The whole plan goes into the place of each measurement, not just its own step, so any single one
// read back can be checked for all three steps.
TestRecord MeasuredAt(const std::string& assetId, const std::string& testKey, int step,
                      const std::string& point) {
    TestRecord record = FullRecord(assetId);
    record.place = MeasurementPlace{testKey, "motor-phases", step, point, kPhasesPlan};
    return record;
}

class MeasurementStore : public StoreOnBackend {};

// Start times grow with the step while the storing order is 3, 1, 2, so a list in order of
// insertion fails here.
TEST_P(MeasurementStore, AThreeMeasurementTestReadsBackInStepOrder) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    // Stored out of order, beside a test of one run and a measurement of another test.
    const std::tuple<int, const char*, const char*> steps[] = {
        {3, "W-E", "k-3"}, {1, "U-E", "k-1"}, {2, "V-E", "k-2"}};
    for (const auto& [step, point, runKey] : steps)
        ASSERT_TRUE(store.StoreTest(MeasuredAt("M-3", "test-A", step, point),
                                    SampleRun(runKey, 70, kSampleStartMs + step * 100000), 20))
            << store.Error().detail;
    const std::optional<std::int64_t> single =
        store.StoreTest(FullRecord("M-3"), SampleRun("single", 70), 20);
    ASSERT_TRUE(single) << store.Error().detail;
    // Same asset, step and point as a measurement of test-A: only the test key tells the two
    // apart.
    ASSERT_TRUE(store.StoreTest(MeasuredAt("M-3", "test-B", 1, "U-E"), SampleRun("b-1", 5), 20));

    const std::vector<StoredTest> measurements = store.Measurements("test-A");
    ASSERT_EQ(measurements.size(), 3u);
    const char* points[] = {"U-E", "V-E", "W-E"};
    for (int n = 0; n < 3; ++n) {
        const StoredTest& measurement = measurements[static_cast<std::size_t>(n)];
        ASSERT_TRUE(measurement.place) << n;
        // The loop index counts from 0 and steps from 1: n = 0 must be step 1, "U-E", stored under
        // run key "k-1" although it was written second.
        EXPECT_EQ(
            PlaceFields(*measurement.place),
            PlaceFields(MeasurementPlace{"test-A", "motor-phases", n + 1, points[n], kPhasesPlan}));
        EXPECT_EQ(measurement.runKey, "k-" + std::to_string(n + 1));
        EXPECT_EQ(store.Readings(measurement.id).size(), 70u);
        // Reading one test by its id has to fill the place just as the list does.
        const std::optional<StoredTest> alone = store.Test(measurement.id);
        ASSERT_TRUE(alone && alone->place);
        EXPECT_EQ(PlaceFields(*alone->place), PlaceFields(*measurement.place));
    }
    EXPECT_FALSE(store.Test(*single)->place);
    // The asset's list counts measurements, not whole tests: three of test-A, the single run and
    // one of test-B.
    EXPECT_EQ(store.Tests("M-3").size(), 5u);
    EXPECT_EQ(store.Measurements("test-B").size(), 1u);
    // A key that nothing was stored under gives an empty list and, as the next check shows, does
    // not count as a failure of the store.
    EXPECT_TRUE(store.Measurements("test-C").empty());
    EXPECT_FALSE(store.Failed());
}

// A record's plan replaces the asset's; a record without one keeps it.
TEST_P(MeasurementStore, TheAssetsPlanIsKeptUntilARecordGivesAnother) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    struct Step {
        std::optional<int> givenMonths;
        std::string givenProcedure;
        std::optional<int> keptMonths;
        std::string keptProcedure;
    };
    // The rows build on each other in one store, so their order matters. The interval and the
    // procedure are kept separately: {6, ""} changes 12 months to 6 and leaves "motor-phases",
    // then {none, "spot"} changes the procedure and leaves 6.
    const Step steps[] = {
        {std::nullopt, "", std::nullopt, ""},   {12, "motor-phases", 12, "motor-phases"},
        {std::nullopt, "", 12, "motor-phases"}, {6, "", 6, "motor-phases"},
        {std::nullopt, "spot", 6, "spot"},
    };
    int run = 0;
    for (const Step& step : steps) {
        TestRecord record = FullRecord("P-1");
        record.asset.testIntervalMonths = step.givenMonths;
        record.asset.procedure = step.givenProcedure;
        ASSERT_TRUE(store.StoreTest(record, SampleRun("p" + std::to_string(++run), 5), 20))
            << store.Error().detail;
        const std::optional<Asset> asset = store.FindAsset("P-1");
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->testIntervalMonths, step.keptMonths) << "after store " << run;
        EXPECT_EQ(asset->procedure, step.keptProcedure) << "after store " << run;
    }
    const std::vector<AssetSummary> found = store.FindAssets("P-1");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].asset.testIntervalMonths, 6);
    // By now run is 5, one for each row above: a changed plan neither drops earlier tests nor
    // makes a second asset.
    EXPECT_EQ(found[0].tests, run);
}

// QDateTime takes the date and time as local time, so nine o'clock stays nine o'clock on both
// sides of a clock change. Expected due times are built the same way from calendar dates, not by
// adding a fixed number of days.
std::int64_t LocalMs(QDate date, QTime time) {
    return QDateTime(date, time).toMSecsSinceEpoch();
}

TEST_P(MeasurementStore, ListsTheAssetsDueOverdueFirstThenByDate) {
    const std::string location = NewLocation();
    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    const QTime nine(9, 0);
    const std::int64_t now = LocalMs({2024, 3, 15}, QTime(12, 0));
    struct Planned {
        std::string id;
        std::optional<int> months;
        std::vector<QDate> tested; // none: an asset not tested yet, due now
        std::optional<QDate> due;  // at nine
        bool overdue;
    };
    // Due dates count calendar months from the last test. 31 January plus one month has no 31st to
    // land on and becomes 29 February 2024. F-last-of-two counts from 1 March and is due 1 April;
    // counted from its first test, 1 December, it would already be overdue. E-unplanned has no
    // interval and so no due date, however old its test.
    const Planned assets[] = {
        {"A-leap", 1, {{2024, 1, 31}}, QDate(2024, 2, 29), true},
        {"B-yearly", 12, {{2023, 3, 20}}, QDate(2024, 3, 20), false},
        {"C-later", 6, {{2024, 1, 10}}, QDate(2024, 7, 10), false},
        {"D-never", 3, {}, std::nullopt, false},
        {"E-unplanned", std::nullopt, {{2020, 1, 1}}, std::nullopt, false},
        {"F-last-of-two", 1, {{2023, 12, 1}, {2024, 3, 1}}, QDate(2024, 4, 1), false},
    };
    int run = 0;
    for (const Planned& planned : assets) {
        TestRecord record = FullRecord(planned.id);
        record.asset.testIntervalMonths = planned.months;
        // Dates must stand oldest first in the table, because the check of lastTestWallMs below
        // takes the last one as the latest test.
        for (const QDate& date : planned.tested)
            ASSERT_TRUE(store.StoreTest(
                record, SampleRun("d" + std::to_string(++run), 5, LocalMs(date, nine)), 20))
                << store.Error().detail;
        // StoreTest brings a test along with the asset, so an asset without tests is inserted
        // directly. Its interval is dereferenced here: a row with no dates must give its months.
        if (planned.tested.empty())
            RunDirectly(location,
                        {{"INSERT INTO assets (asset_id, test_interval_months) VALUES (?, ?)",
                          {QString::fromStdString(planned.id), *planned.months}}});
    }
    // A fatal failure inside a called function leaves only that function, so the test has to stop
    // itself before judging incomplete data.
    if (HasFatalFailure())
        return;

    struct Case {
        int within;
        std::vector<std::string> listed; // in order
    };
    // Seen from noon on 15 March: B-yearly is 5 days off, F-last-of-two 17 days, C-later nearly
    // four months. A-leap is past due and D-never due at once, so both appear even within 0 days.
    // E-unplanned stays out even at 3650.
    const Case cases[] = {
        {0, {"A-leap", "D-never"}},
        {5, {"A-leap", "D-never", "B-yearly"}},
        {30, {"A-leap", "D-never", "B-yearly", "F-last-of-two"}},
        {3650, {"A-leap", "D-never", "B-yearly", "F-last-of-two", "C-later"}},
    };
    for (const Case& c : cases) {
        const std::vector<DueAsset> due = store.DueWithin(c.within, now);
        EXPECT_FALSE(store.Failed()) << store.Error().detail;
        std::vector<std::string> listed;
        for (const DueAsset& asset : due) {
            listed.push_back(asset.asset.id);
            const auto planned =
                std::find_if(std::begin(assets), std::end(assets),
                             [&](const Planned& p) { return p.id == asset.asset.id; });
            ASSERT_NE(planned, std::end(assets));
            EXPECT_EQ(asset.asset.testIntervalMonths, planned->months) << planned->id;
            EXPECT_EQ(asset.overdue, planned->overdue) << planned->id;
            // An asset never tested reports the very moment passed in as its due time, which is
            // why it is due but not overdue.
            EXPECT_EQ(asset.dueWallMs, planned->due ? LocalMs(*planned->due, nine) : now)
                << planned->id;
            EXPECT_EQ(asset.lastTestWallMs,
                      planned->tested.empty()
                          ? std::nullopt
                          : std::optional(LocalMs(planned->tested.back(), nine)))
                << planned->id;
        }
        EXPECT_EQ(listed, c.listed) << "within " << c.within;
    }

    // On the last day of the span, and a day after it.
    const std::int64_t yearlyDue = LocalMs({2024, 3, 20}, nine);
    auto lists = [&](int within, std::int64_t at) {
        for (const DueAsset& asset : store.DueWithin(within, at))
            if (asset.asset.id == "B-yearly")
                return true;
        return false;
    };
    // The end of the span is included, to the millisecond: asked exactly five days ahead the asset
    // is listed, asked one millisecond earlier it is not.
    EXPECT_TRUE(lists(5, yearlyDue - 5 * kDayMs));
    EXPECT_FALSE(lists(5, yearlyDue - 5 * kDayMs - 1));
}

// Of each asset, its last test and what judging it takes: the first test, the one marked
// baseline with all their measurements, the test before the last and the other measurements of
// the last test; none else.
TEST_P(MeasurementStore, EachAssetsLastTestComesWithTheTestsThatJudgeIt) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    std::map<std::string, std::vector<std::int64_t>> stored; // by asset, oldest first
    // Ids are kept in the order of storing, and the expectations below pick them by that position.
    // The run key joins asset, day and minute, so no two runs here share one.
    const auto storeTest = [&](const TestRecord& record, int day, int minute) {
        const std::string runKey = Format("%s-%d-%d", record.asset.id.c_str(), day, minute);
        const std::optional<std::int64_t> id = store.StoreTest(
            record, SampleRun(runKey, 70, kSampleStartMs + day * kDayMs + minute * 60000), 20);
        ASSERT_TRUE(id) << store.Error().detail;
        stored[record.asset.id].push_back(*id);
    };
    for (int day = 1; day <= 5; ++day)
        storeTest(FullRecord("A-PLAIN"), day, 0);
    for (int day = 1; day <= 6; ++day)
        storeTest(FullRecord("B-MARKED"), day, 0);
    // Position 2 is the test of day 3, neither the first nor one of the last two, so it can only
    // be given because it is marked.
    ASSERT_TRUE(store.MarkBaseline(stored["B-MARKED"][2]));
    storeTest(FullRecord("C-PHASES"), 1, 0);
    storeTest(MeasuredAt("C-PHASES", "early", 1, "U-E"), 2, 0);
    storeTest(MeasuredAt("C-PHASES", "early", 2, "V-E"), 2, 15);
    // The last test's steps stored out of order, as a test continued later may be.
    storeTest(MeasuredAt("C-PHASES", "last", 1, "U-E"), 10, 0);
    storeTest(MeasuredAt("C-PHASES", "last", 3, "W-E"), 10, 30);
    storeTest(MeasuredAt("C-PHASES", "last", 2, "V-E"), 10, 15);
    storeTest(FullRecord("D-ONCE"), 3, 0);
    // A baseline of several measurements comes whole: each point is compared with its own.
    storeTest(MeasuredAt("E-FIRST", "first", 1, "U-E"), 1, 0);
    storeTest(MeasuredAt("E-FIRST", "first", 2, "V-E"), 1, 15);
    for (int day = 2; day <= 4; ++day)
        storeTest(MeasuredAt("E-FIRST", "day-" + std::to_string(day), 1, "U-E"), day, 0);
    storeTest(FullRecord("F-MARKED"), 1, 0);
    storeTest(MeasuredAt("F-MARKED", "marked", 1, "U-E"), 2, 0);
    storeTest(MeasuredAt("F-MARKED", "marked", 2, "V-E"), 2, 15);
    for (int day = 3; day <= 5; ++day)
        storeTest(FullRecord("F-MARKED"), day, 0);
    // Only the U-E measurement's id is passed, yet V-E of the same test, at position 2, is
    // expected as well.
    ASSERT_TRUE(store.MarkBaseline(stored["F-MARKED"][1]));

    const auto ids = [&](const std::string& assetId, std::vector<std::size_t> positions) {
        std::vector<std::int64_t> picked;
        for (std::size_t position : positions)
            picked.push_back(stored[assetId][position]);
        return picked;
    };
    // C-PHASES oldest first: its single test, the early test's two steps, then the last test's
    // U-E, V-E and W-E (by start time).
    const std::map<std::string, std::vector<std::int64_t>> expected = {
        {"A-PLAIN", ids("A-PLAIN", {0, 3, 4})},      {"B-MARKED", ids("B-MARKED", {0, 2, 4, 5})},
        {"C-PHASES", ids("C-PHASES", {0, 3, 5, 4})}, {"D-ONCE", ids("D-ONCE", {0})},
        {"E-FIRST", ids("E-FIRST", {0, 1, 3, 4})},   {"F-MARKED", ids("F-MARKED", {0, 1, 2, 4, 5})},
    };
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::int64_t>> given;
    // Each call is taken as the tests of one asset, and front() needs at least one. A second call
    // for the same asset would show up twice in order and lengthen its list in given.
    ASSERT_TRUE(store.ForEachAssetLastTest([&](std::vector<StoredTest> tests) {
        order.push_back(tests.front().assetId);
        for (const StoredTest& test : tests)
            given[tests.front().assetId].push_back(test.id);
    })) << store.Error().detail;
    EXPECT_EQ(order, (std::vector<std::string>{"A-PLAIN", "B-MARKED", "C-PHASES", "D-ONCE",
                                               "E-FIRST", "F-MARKED"}));
    EXPECT_EQ(given, expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, MeasurementStore,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
