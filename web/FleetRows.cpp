#include "web/FleetRows.h"

#include "history/ProcedureResult.h"
#include "history/TestComparisons.h"
#include "web/RequestPath.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

constexpr std::int64_t kFleetDayMs = std::int64_t{24} * 60 * 60 * 1000;
// Every planned asset's next test, however far off.
constexpr int kEveryDueDay = 100 * 366;

// The row's last test, compared with the baseline, and its verdict and flags, a test of
// several as a whole: its worst point and the step-voltage and phase flags of its measurements.
void JudgeLastTest(FleetRow& row, const std::vector<StoredTest>& tests,
                   const HistorySettings& settings) {
    row.last = tests.back();
    const std::vector<Comparison> comparisons = CompareTests(tests, settings.baselineShare);
    row.comparison = comparisons.back();
    row.belowBaseline = row.comparison.belowBaseline;
    row.verdict = row.last->figures.acceptance.verdict;
    if (!row.last->place)
        return;
    for (std::size_t n = 0; n < tests.size(); ++n)
        if (tests[n].place && tests[n].place->testKey == row.last->place->testKey)
            row.belowBaseline = row.belowBaseline || comparisons[n].belowBaseline;
    const ProcedureResult result = ResultOfStored(MeasurementsOf(tests, row.last->place->testKey),
                                                  {settings.stepVoltageDrop, settings.phaseRatio});
    row.verdict = result.verdict;
    row.stepVoltageFlag = result.stepVoltage && result.stepVoltage->flagged;
    row.phaseFlag = result.phases && result.phases->flagged;
}

FleetNeed NeedOf(const FleetRow& row, std::int64_t dueSoonBeforeMs) {
    if (row.due && row.due->overdue)
        return FleetNeed::Overdue;
    if (row.verdict == Verdict::Fail)
        return FleetNeed::Failed;
    if (row.Flagged())
        return FleetNeed::Flagged;
    if (row.due && row.due->dueWallMs <= dueSoonBeforeMs)
        return FleetNeed::DueSoon;
    return FleetNeed::Nothing;
}

bool Kept(const FleetRow& row, const FleetFilter& filter, std::int64_t dueBeforeMs) {
    switch (filter.show) {
    case FleetFilter::Show::Overdue:
        return row.due && row.due->overdue;
    case FleetFilter::Show::Due:
        return row.due && row.due->dueWallMs <= dueBeforeMs;
    case FleetFilter::Show::Failed:
        return row.verdict == Verdict::Fail;
    case FleetFilter::Show::Flagged:
        return row.Flagged();
    case FleetFilter::Show::All:
        break;
    }
    return true;
}

} // namespace

std::optional<FleetFilter> FleetFilterOf(const QUrlQuery& query) {
    static const std::map<QString, FleetFilter::Show> shows = {
        {"", FleetFilter::Show::All},
        {"overdue", FleetFilter::Show::Overdue},
        {"due", FleetFilter::Show::Due},
        {"failed", FleetFilter::Show::Failed},
        {"flagged", FleetFilter::Show::Flagged}};
    FleetFilter filter;
    const auto show = shows.find(query.queryItemValue(QStringLiteral("show")));
    if (show == shows.end())
        return std::nullopt;
    filter.show = show->second;
    const std::optional<int> within = WithinDaysOf(query);
    if (!within)
        return std::nullopt;
    filter.withinDays = *within;
    return filter;
}

std::vector<FleetRow> FleetRows(HistoryStore& store, const HistorySettings& settings,
                                const FleetFilter& filter, std::int64_t nowWallMs) {
    const std::vector<AssetSummary> assets = store.FindAssets("", std::numeric_limits<int>::max());
    std::map<std::string, DueAsset> dueById;
    for (DueAsset& due : store.DueWithin(kEveryDueDay, nowWallMs))
        dueById.emplace(due.asset.id, std::move(due));
    if (store.Failed())
        return {};
    std::vector<FleetRow> rows(assets.size());
    std::unordered_map<std::string, FleetRow*> rowOf;
    for (std::size_t n = 0; n < assets.size(); ++n) {
        rows[n].asset = assets[n].asset;
        rowOf.emplace(rows[n].asset.id, &rows[n]);
    }
    // Of each asset, the tests that judge its last one, in one statement for the fleet rather
    // than all its tests in one for each asset: among them, the last test has the comparison
    // it has among all.
    const bool read = store.ForEachAssetLastTest([&](std::vector<StoredTest> tests) {
        // An asset first stored after the list above was read waits for the next page.
        if (const auto row = rowOf.find(tests.front().assetId); row != rowOf.end())
            JudgeLastTest(*row->second, tests, settings);
    });
    if (!read)
        return {};
    const std::int64_t dueBeforeMs = nowWallMs + filter.withinDays * kFleetDayMs;
    for (FleetRow& row : rows) {
        if (const auto due = dueById.find(row.asset.id); due != dueById.end())
            row.due = due->second;
        row.need = NeedOf(row, dueBeforeMs);
    }
    std::erase_if(rows, [&](const FleetRow& row) { return !Kept(row, filter, dueBeforeMs); });
    std::ranges::sort(rows, [](const FleetRow& a, const FleetRow& b) {
        return std::tie(a.need, a.asset.id) < std::tie(b.need, b.asset.id);
    });
    return rows;
}
