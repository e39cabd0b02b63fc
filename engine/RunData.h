#pragma once
#include "engine/RunAnalysis.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// What a measurement run leaves besides the Test panel's lines: its results and monitored
// voltages on a time axis, for the Trend window, the journal and the exports.

// Why a result row holds no resistance.
enum class RecordGap {
    None,       // a reading
    Unreadable, // the reply came but was no number (OVER and the like)
    Lost,       // no reply was taken for this record number
};

struct RunRecord {
    int number = 0;          // the record number of the Test panel
    double seconds = 0;      // since START, on the monotonic clock, when the result was asked
    std::int64_t wallMs = 0; // the wall-clock time of that moment, ms since 1970 UTC
    std::optional<double> ohms;
    std::string text;            // the value text exactly as received
    std::optional<double> volts; // the last output voltage monitored before it
    RecordGap gap = RecordGap::None;
};

struct VoltageSample {
    double seconds = 0;
    double volts = 0;
};

struct Run {
    int id = 0; // 1 for the session's first run
    std::int64_t startWallMs = 0;
    std::string instrument;                     // model and serial number, as in default file names
    int interval = 1;                           // seconds between result polls
    std::optional<double> upperOhms, lowerOhms; // comparator limits in force, when set
    bool finished = false;
    std::deque<RunRecord> records; // a deque grows without copying what it holds
    std::vector<VoltageSample> volts;

    // The records as readings for the analysis, up to the first one taken after `untilSeconds`.
    std::vector<TimedReading> Readings(double untilSeconds) const;
    RunFigures Figures() const;
};
