#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One result row of a measurement run and one monitored voltage, as the run data hands them out.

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
