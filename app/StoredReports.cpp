/*
 * Gathers from the history what a report needs and passes it to the function that writes the PDF.
 * A single test is reported with its comparison to the asset's other tests, a measurement of a
 * larger test leads to a report of all its measurements, and an asset is reported with its list of
 * tests. The store shows trouble through Failed(), not through the values it returns, so Failed()
 * is asked before an empty result is taken to mean "not found". The reports are written last, so a
 * failed read never leaves a file half made.
 */
#include "app/StoredReports.h"

#include "app/ProcedureReport.h"
#include "app/TestReport.h"
#include "history/TestComparisons.h"

#include <algorithm>

namespace {

ReportOutcome Outcome(bool written) {
    return written ? ReportOutcome::Written : ReportOutcome::NotWritten;
}

// The report of every measurement that shares `testKey`, each with its readings.
ReportOutcome WriteMeasurementsReport(HistoryStore& store, const Asset& asset,
                                      const std::string& testKey, const HistorySettings& settings,
                                      const std::string& path) {
    ProcedureReportData data;
    data.asset = asset;
    // Filled by position: the voltage drop between steps first, then the phase ratio.
    data.limits = {settings.stepVoltageDrop, settings.phaseRatio};
    std::vector<StoredTest> measurements = store.Measurements(testKey);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    // Also guards the front() below, which needs at least one measurement.
    if (measurements.empty())
        return ReportOutcome::NotFound;
    for (StoredTest& measurement : measurements) {
        std::vector<RunRecord> readings = store.Readings(measurement.id);
        if (store.Failed())
            return ReportOutcome::StoreFailed;
        // The ID was used for the readings before the measurement is moved away; from here on
        // `measurements` holds emptied entries and only `data` may be read.
        data.measurements.push_back({std::move(measurement), std::move(readings)});
    }
    // One calibration date stands for the whole test, looked up by the instrument of its first
    // measurement.
    data.calibrationDue = store.CalibrationDue(data.measurements.front().test.instrument);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    return Outcome(WriteProcedureReport(data, path));
}

} // namespace

ReportOutcome WriteStoredTestReport(HistoryStore& store, std::int64_t testId,
                                    const HistorySettings& settings, const std::string& path) {
    const std::optional<StoredTest> test = store.Test(testId);
    // The asset is looked up only when the test was found, so the one check of `asset` below
    // covers both a missing test and a missing asset.
    const std::optional<Asset> asset = test ? store.FindAsset(test->assetId) : std::nullopt;
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    if (!asset)
        return ReportOutcome::NotFound;
    // Only a measurement of a larger test has a place. The ID asked for then serves just to find
    // the key its measurements share.
    if (test->place)
        return WriteMeasurementsReport(store, *asset, test->place->testKey, settings, path);
    // The comparison needs the asset's other tests: its baseline and the test before.
    const std::vector<StoredTest> tests = store.Tests(asset->id);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    const auto found = std::find_if(tests.begin(), tests.end(),
                                    [testId](const StoredTest& t) { return t.id == testId; });
    // The test was found by its ID above, but the report needs its position in this list, so its
    // absence here also counts as not found.
    if (found == tests.end())
        return ReportOutcome::NotFound;
    std::vector<RunRecord> readings = store.Readings(testId);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    std::string calibrationDue = store.CalibrationDue(found->instrument);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    const std::vector<Comparison> comparisons = CompareTests(tests, settings.baselineShare);
    // The comparisons are matched to the tests by position: if the test is third in `tests`, found
    // - begin is 2 and comparisons[2] is its own. `tests` must therefore not be reordered between
    // the two calls.
    return Outcome(WriteTestReport({.asset = *asset,
                                    .test = *found,
                                    .readings = std::move(readings),
                                    .comparison = comparisons[found - tests.begin()],
                                    .baselineShare = settings.baselineShare,
                                    .calibrationDue = std::move(calibrationDue)},
                                   path));
}

ReportOutcome WriteStoredAssetReport(HistoryStore& store, const std::string& assetId,
                                     double baselineShare, const std::string& path) {
    const std::optional<Asset> asset = store.FindAsset(assetId);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    if (!asset)
        return ReportOutcome::NotFound;
    AssetReportData data;
    data.asset = *asset;
    // An asset without tests isn't an error; its report is written with an empty list.
    data.tests = store.Tests(assetId);
    if (store.Failed())
        return ReportOutcome::StoreFailed;
    // Computed from the very list that goes into the report, so that the two stay matched by
    // position.
    data.comparisons = CompareTests(data.tests, baselineShare);
    data.baselineShare = baselineShare;
    return Outcome(WriteAssetReport(data, path));
}
