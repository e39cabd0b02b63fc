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

// The figures of a run's records (any range of RunRecord in the order taken) polled every
// `interval` seconds. The analysis looks no further than one reading past 10 min.
template <typename Records> RunFigures FiguresOfRecords(const Records& records, int interval) {
    constexpr double kLastMarkSeconds = 600;
    std::vector<TimedReading> readings;
    for (const RunRecord& record : records) {
        readings.push_back({record.seconds, record.ohms});
        if (record.seconds > kLastMarkSeconds + interval)
            break;
    }
    return AnalyseRun(readings, interval);
}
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

    RunFigures Figures() const;
};
