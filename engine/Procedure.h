#pragma once
#include <optional>
#include <string>
#include <vector>

// A test procedure: the runs of the instrument that make one test of an asset, each at one
// measuring point and one voltage, with what the operator must connect before it.
struct ProcedureStep {
    std::string point; // the measuring point, e.g. "U-E", "HV-LV"
    // One of the instrument's test voltages; nothing: asked for when the procedure starts.
    std::optional<int> volts;
    // Nothing: the measure time the instrument holds when the procedure starts.
    std::optional<int> durationSeconds;
    int interval = 1;   // seconds between the results asked for
    std::string prompt; // shown before the step; empty for none
};

struct Procedure {
    std::string name;
    std::string description;
    std::vector<ProcedureStep> steps;
};

// The longest step a procedure may hold: the instrument ends a test by itself after at most this
// measure time, and every step is timed by it. A longer step is not split into several runs: a
// new run resets the insulation's polarisation.
inline constexpr int kLongestMeasureSeconds = 999;
