/*
 * Builds the history that the web tests read and hands it out on either backend. StoreWebHistory
 * first lists its runs, each with an age in days and a scale for its resistances, then stores them
 * in that order with start times counted back from the time given. NewHistory chooses a SQLite
 * file or a database on the shared PostgreSQL server by the test's parameter, and fills it. The
 * scales decide which assets stand out, so a change to one can change what pages show.
 */
#include "WebFixture.h"

#include "SampleTests.h"

#include "engine/Format.h"
#include "history/HistoryStore.h"
#include "support/PostgresServer.h"

#include <QDateTime>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr std::int64_t kWebDayMs = 24 * 60 * 60 * 1000;

// SampleRun with every resistance `scale` times as high, its texts written anew.
TestRun ScaledRun(const std::string& runKey, int readings, std::int64_t startWallMs, double scale) {
    TestRun run = SampleRun(runKey, readings, startWallMs);
    for (RunRecord& record : run.records) {
        // A record without a resistance keeps its text as it is.
        if (!record.ohms)
            continue;
        record.text = Format("%.3E", *record.ohms * scale);
        // The number is read back from the rounded text, so that the two agree: 1.2345E+09 at
        // scale 2 becomes "2.469E+09" and exactly that value.
        record.ohms = std::strtod(record.text.c_str(), nullptr);
    }
    return run;
}

TestRecord RecordOf(const std::string& assetId, AssetKind kind, std::optional<int> months) {
    TestRecord record = FullRecord(assetId);
    record.asset.kind = kind;
    record.asset.testIntervalMonths = months;
    // A rotating machine keeps the rated voltage FullRecord gives it.
    if (kind != AssetKind::RotatingMachine)
        record.asset.ratedKv = 0.6;
    return record;
}

struct StoredRun {
    TestRecord record;
    int readings;
    int daysAgo;
    double scale;
    std::optional<Verdict> meant; // the verdict the fixture relies on, when it does
};

} // namespace

std::string WebBackendName(const testing::TestParamInfo<WebBackend>& info) {
    return info.param == WebBackend::Sqlite ? "Sqlite" : "Postgres";
}

const std::vector<TrickyId>& TrickyIds() {
    // StoreWebHistory takes the script ID by its index, 1, so the order matters.
    static const std::vector<TrickyId> ids = {
        {"O'Brien \"quoted\" & co", "O&#39;Brien &quot;quoted&quot; &amp; co"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"'; DROP TABLE assets; --", "&#39;; DROP TABLE assets; --"},
        {"电机-七号", "电机-七号"},
        {"bay/4", "bay/4"},
    };
    return ids;
}

// Ages are set against the test intervals: with 12 months between tests, one 400 days ago is about
// a month overdue, and one 350 days ago falls due in about two weeks. The checks are ASSERTs,
// which return from the function at the first failure and so need it to return void.
void StoreWebHistory(const std::string& location, std::int64_t nowWallMs) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    // 660 readings give a PI: below the 2.0 of class F at scale 1. At scale 3 the corrected
    // R at 1 min is above 5,000 MΩ, which waives the PI.
    std::vector<StoredRun> runs = {
        {RecordOf(kOverdueAsset, AssetKind::RotatingMachine, 12), 70, 400, 3, Verdict::Pass},
        {RecordOf(kFailedAsset, AssetKind::RotatingMachine, std::nullopt), 660, 10, 1,
         Verdict::Fail},
        {RecordOf(kBelowBaselineAsset, AssetKind::Cable, std::nullopt), 70, 60, 3, std::nullopt},
        {RecordOf(kBelowBaselineAsset, AssetKind::Cable, std::nullopt), 70, 20, 0.5, std::nullopt},
        {RecordOf(kDueSoonAsset, AssetKind::Transformer, 12), 70, 350, 3, std::nullopt},
        {RecordOf(kQuietAsset, AssetKind::Other, std::nullopt), 70, 5, 3, std::nullopt},
    };
    for (const TrickyId& tricky : TrickyIds())
        runs.push_back(
            {RecordOf(tricky.id, AssetKind::Other, std::nullopt), 70, 3, 3, std::nullopt});
    // A motor's phases, one far below the others: the phase flag.
    const std::pair<const char*, double> phases[] = {{"U-E", 3}, {"V-E", 3}, {"W-E", 0.5}};
    // Steps count from 1 and the array from 0. The three records share the key "phases-1", which
    // makes them one test; W-E at 0.5 is a sixth of the other two.
    for (int step = 1; step <= 3; ++step) {
        TestRecord record = RecordOf(kPhasesAsset, AssetKind::RotatingMachine, std::nullopt);
        record.place = MeasurementPlace{"phases-1",
                                        "motor-phases",
                                        step,
                                        phases[step - 1].first,
                                        {{1, "U-E", 500}, {2, "V-E", 500}, {3, "W-E", 500}}};
        runs.push_back({record, 70, 15, phases[step - 1].second, std::nullopt});
    }
    // Each point of the second test is compared with the same point of the first.
    const std::pair<const char*, double> points[] = {{"U-E", 3}, {"U-V", 1}};
    for (int test = 1; test <= 2; ++test)
        for (int step = 1; step <= 2; ++step) {
            TestRecord record = RecordOf(kPointsAsset, AssetKind::RotatingMachine, std::nullopt);
            record.place = MeasurementPlace{"points-" + std::to_string(test),
                                            "motor-phases",
                                            step,
                                            points[step - 1].first,
                                            {{1, "U-E", 500}, {2, "U-V", 500}}};
            // Test 1 lies 20 days back and test 2 lies 0 days back. The factor 1.02 takes U-E from
            // 3 to 3.06 and U-V from 1 to 1.02.
            runs.push_back({record, 70, 40 - 20 * test,
                            points[step - 1].second * (test == 2 ? 1.02 : 1), std::nullopt});
        }
    TestRecord pointed = RecordOf(TrickyIds()[1].id, AssetKind::Other, std::nullopt);
    pointed.place = MeasurementPlace{"tricky-1", "spot", 1, kTrickyPoint, {{1, kTrickyPoint, 500}}};
    // At 2 days this is newer than the test stored for the same asset above, at 3 days.
    runs.push_back({pointed, 70, 2, 3, std::nullopt});

    int made = 0;
    for (const StoredRun& run : runs) {
        const std::string key = "web-run-" + std::to_string(++made);
        const std::optional<std::int64_t> id =
            store.StoreTest(run.record,
                            ScaledRun(key, run.readings,
                                      nowWallMs - run.daysAgo * kWebDayMs + made * 1000, run.scale),
                            20);
        ASSERT_TRUE(id) << store.Error().detail;
        // Checked right after storing, so a scale that no longer gives the verdict meant fails
        // here, with the asset's name, and not in a page's test.
        if (run.meant) {
            ASSERT_EQ(store.Test(*id)->figures.acceptance.verdict, *run.meant)
                << run.record.asset.id;
        }
    }
}

// The server starts at the first call, so a run that never asks for it starts none, and it then
// serves every later call.
PostgresServer& LoggingPostgres() {
    static std::unique_ptr<PostgresServer> server;
    if (!server)
        server = std::make_unique<PostgresServer>(
            // Without autovacuum, nothing but the tests writes: a page kept while the history
            // does not change stays kept.
            std::vector<std::string>{"fsync=off", "log_statement=all", "autovacuum=off"});
    return *server;
}

std::string WebOnBackend::NewHistory() {
    // The count goes on across tests because the PostgreSQL server outlives each of them: a count
    // per test would ask for "web_1" twice.
    static int made = 0;
    ++made;
    const std::string location =
        GetParam() == WebBackend::Sqlite
            ? (m_temp.path() / ("history-" + std::to_string(made) + ".sqlite")).string()
            : LoggingPostgres().CreateDatabase("web_" + std::to_string(made));
    StoreWebHistory(location, QDateTime::currentMSecsSinceEpoch());
    return location;
}

std::string WebOnBackend::Folder(const std::string& name) {
    const std::filesystem::path folder = m_temp.path() / name;
    // A folder already there is no error, so a test may ask for the same name again.
    std::filesystem::create_directories(folder);
    return folder.string();
}
