/*
 * Builds a made-up fleet's test history in a database and later alters it. StoreFleetHistory walks
 * assets, tests and measurement places, storing each through HistoryStore and collecting the ids.
 * FleetChanger then uses the first two collected ids to move a baseline back and forth. It keeps
 * only a reference to the FleetHistory, which must therefore outlive it.
 */
#include "bench/FleetHistory.h"

#include "bench/BenchFigures.h"

#include "engine/Format.h"
#include "history/HistoryStore.h"
#include "history/SampleTests.h"

#include <QDateTime>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace bench {

namespace {

constexpr int kDaysBetweenTests = 61;
constexpr int kMonthsOfLastTests = 15;
constexpr int kPhasedEvery = 5;
constexpr std::int64_t kMinuteMs = 60 * 1000;

const char* const kPhases[] = {"U-E", "V-E", "W-E"};

// The places of one test's measurements: none for a test of one run.
std::vector<std::optional<MeasurementPlace>> PlacesOf(int asset, int test) {
    // Assets 0, 5, 10 and so on are tested by phase. The others get one empty place, not an empty
    // list, so that the storing loop still runs once for them.
    if (asset % kPhasedEvery != 0)
        return {std::nullopt};
    // The three phases share one id, such as fleet-00005-002, and differ in step (1 to 3) and
    // phase name.
    std::vector<std::optional<MeasurementPlace>> places;
    int step = 0;
    for (const char* phase : kPhases)
        places.push_back(MeasurementPlace{Format("fleet-%05d-%03d", asset, test), "motor-phases",
                                          ++step, phase});
    return places;
}

} // namespace

std::optional<FleetShape> FleetShapeOf(int argc, char** argv) {
    const FleetShape defaults;
    const auto assets = CountOption(argc, argv, "--assets", defaults.assets, 100'000);
    const auto tests = CountOption(argc, argv, "--tests", defaults.testsPerAsset, 1'000);
    if (!assets || !tests)
        return std::nullopt;
    // The limits given above keep both casts within int. The readings have no option and stay at
    // the default.
    return FleetShape{static_cast<int>(*assets), static_cast<int>(*tests), defaults.readings};
}

std::string FleetText(const FleetShape& shape) {
    return Format("%s assets of %d tests of %d readings, one in %d tested by its %zu phases",
                  Grouped(shape.assets).c_str(), shape.testsPerAsset, shape.readings, kPhasedEvery,
                  std::size(kPhases));
}

std::optional<FleetHistory> StoreFleetHistory(const std::string& path, const FleetShape& shape) {
    HistoryStore store;
    if (!store.Open(path)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), store.Error().detail.c_str());
        return std::nullopt;
    }
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
    FleetHistory history;
    for (int asset = 0; asset < shape.assets; ++asset) {
        const std::string assetId = Format("PLANT-%05d", asset);
        history.assetIds.push_back(assetId);
        // Asset 17 was last tested 2 * 30 days and 17 minutes ago; the minutes keep assets of the
        // same month apart.
        const std::int64_t lastTestMs =
            nowMs - (asset % kMonthsOfLastTests) * 30 * kDayMs - asset * kMinuteMs;
        for (int test = 0; test < shape.testsPerAsset; ++test) {
            // Counts back from the last test: with 10 tests, test 0 lies 9 * 61 = 549 days before
            // it and test 9 falls on it.
            const std::int64_t startMs =
                lastTestMs - (shape.testsPerAsset - 1 - test) * kDaysBetweenTests * kDayMs;
            TestRecord record = FullRecord(assetId);
            int measurement = 0;
            for (const std::optional<MeasurementPlace>& place : PlacesOf(asset, test)) {
                record.place = place;
                // Measurements of one test start 15 minutes apart, and their number ends the run's
                // name, so each run has a name of its own.
                const TestRun run =
                    SampleRun(Format("fleet-%05d-%03d-%d", asset, test, measurement),
                              shape.readings, startMs + measurement * 15 * kMinuteMs);
                const std::optional<std::int64_t> id = store.StoreTest(record, run, 20);
                if (!id) {
                    std::fprintf(stderr, "storing a test of %s failed: %s\n", assetId.c_str(),
                                 store.Error().detail.c_str());
                    return std::nullopt;
                }
                // Only the first measurement's id is kept, so test t of asset a is found at a *
                // testsPerAsset + t.
                if (measurement++ == 0)
                    history.testIds.push_back(*id);
            }
        }
        if (showProgress && asset % 20 == 0)
            std::fprintf(stderr, "\rstoring the fleet: %d of %d assets", asset, shape.assets);
    }
    if (showProgress)
        std::fprintf(stderr, "\rstoring the fleet: %d assets stored\n", shape.assets);
    return history;
}

bool FleetChanger::Open(const std::string& path) {
    if (m_writer.Open(path))
        return true;
    std::fprintf(stderr, "the history could not be opened to change it: %s\n",
                 m_writer.Error().detail.c_str());
    return false;
}

bool FleetChanger::Change() {
    // The index goes 0, 1, 0, 1, so the history must hold at least two test ids. A failed change
    // is not counted, and the next call tries the same test again.
    if (!m_writer.MarkBaseline(m_history.testIds[static_cast<std::size_t>(m_changes % 2)])) {
        std::fprintf(stderr, "no baseline was marked: %s\n", m_writer.Error().detail.c_str());
        return false;
    }
    ++m_changes;
    return true;
}

} // namespace bench
