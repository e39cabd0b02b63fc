#pragma once
#include "cli/Options.h"
#include "history/Comparison.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include <QUrlQuery>
#include <cstdint>
#include <optional>
#include <vector>

// The fleet: every asset with its last test and what it calls for, from the history's own
// figures and comparisons (CompareTests with the settings' baseline share, the procedure flags
// with the settings' limits), most urgent first.

// What an asset needs, most urgent first: the order of the fleet.
enum class FleetNeed { Overdue, Failed, Flagged, DueSoon, Nothing };

struct FleetRow {
    Asset asset;
    // The last test; of a test of several, its last measurement.
    std::optional<StoredTest> last;
    Comparison comparison; // of `last` with the baseline of its point
    // The last test below the baseline: of a test of several, any of its points below its own.
    bool belowBaseline = false;
    // The last test's verdict; of a test of several, its worst point's.
    Verdict verdict = Verdict::NotAssessed;
    bool stepVoltageFlag = false;
    bool phaseFlag = false;
    std::optional<DueAsset> due; // nothing: no test interval planned
    FleetNeed need = FleetNeed::Nothing;

    // A flag, or a last test that did not measure every point it planned.
    bool Flagged() const {
        return belowBaseline || stepVoltageFlag || phaseFlag || verdict == Verdict::Incomplete;
    }
};

// ?show=overdue, ?show=due&within=N, ?show=failed, ?show=flagged; nothing: every asset.
struct FleetFilter {
    enum class Show { All, Overdue, Due, Failed, Flagged };
    Show show = Show::All;
    int withinDays = kDefaultWithinDays; // "due soon": within this many days
};

// Nothing for a query it does not understand.
std::optional<FleetFilter> FleetFilterOf(const QUrlQuery& query);

// The rows the filter keeps, most urgent first, then by asset ID. Empty with store.Failed()
// when the history could not be read.
std::vector<FleetRow> FleetRows(HistoryStore& store, const HistorySettings& settings,
                                const FleetFilter& filter, std::int64_t nowWallMs);
