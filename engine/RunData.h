#pragma once
#include "engine/CompactSeries.h"
#include "engine/RecordCodec.h"
#include "engine/RunAnalysis.h"
#include "engine/RunRecord.h"
#include "engine/VoltageCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a measurement run leaves besides the Test panel's lines: its results and monitored
// voltages on a time axis, for the Trend window, the journal and the exports.

using RunRecords = CompactSeries<RecordCodec>;
using VoltageSamples = CompactSeries<VoltageCodec>;

struct Run {
    int id = 0; // 1 for the session's first run
    std::int64_t startWallMs = 0;
    std::string instrument;                     // model and serial number, as in default file names
    int interval = 1;                           // seconds between result polls
    std::optional<double> upperOhms, lowerOhms; // comparator limits in force, when set
    bool finished = false;
    // Kept compactly: a long run holds hundreds of thousands of them.
    RunRecords records;
    VoltageSamples volts;

    // The records as readings for the analysis, up to the first one taken after `untilSeconds`.
    std::vector<TimedReading> Readings(double untilSeconds) const;
    RunFigures Figures() const;
};
