#include "web/FleetRows.h"

#include "history/ProcedureResult.h"
#include "history/TestComparisons.h"
#include "web/RequestPath.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace {

constexpr std::int64_t kFleetDayMs = std::int64_t{24} * 60 * 60 * 1000;
// Every planned asset's next test, however far off.
constexpr int kEveryDueDay = 100 * 366;

// The verdict and flags of the last test, a test of several as a whole: its worst point and
// the step-voltage and phase flags of its measurements.
void JudgeLastTest(FleetRow& row, HistoryStore& store, const HistorySettings& settings) {
    row.verdict = row.last->figures.acceptance.verdict;
    if (!row.last->place)
        return;
    const std::vector<StoredTest> measurements = store.Measurements(row.last->place->testKey);
    std::vector<const StoredTest*> steps;
    steps.reserve(measurements.size());
    for (const StoredTest& measurement : measurements)
        steps.push_back(&measurement);
    const ProcedureResult result =
        ResultOfFigures(StoredSteps(steps), {settings.stepVoltageDrop, settings.phaseRatio});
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
    const std::int64_t dueBeforeMs = nowWallMs + filter.withinDays * kFleetDayMs;
    std::vector<FleetRow> rows;
    for (const AssetSummary& summary : assets) {
        FleetRow row;
        row.asset = summary.asset;
        const std::vector<StoredTest> tests = store.Tests(summary.asset.id);
        if (!tests.empty()) {
            row.last = tests.back();
            row.comparison = CompareTests(tests, settings.baselineShare).back();
            JudgeLastTest(row, store, settings);
        }
        if (store.Failed())
            return {};
        if (const auto due = dueById.find(row.asset.id); due != dueById.end())
            row.due = due->second;
        row.need = NeedOf(row, dueBeforeMs);
        if (Kept(row, filter, dueBeforeMs))
            rows.push_back(std::move(row));
    }
    std::ranges::sort(rows, [](const FleetRow& a, const FleetRow& b) {
        return std::tie(a.need, a.asset.id) < std::tie(b.need, b.asset.id);
    });
    return rows;
}
