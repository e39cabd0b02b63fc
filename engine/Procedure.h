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
    // Nothing: until the instrument ends the run by its own measure time.
    std::optional<int> durationSeconds;
    int interval = 1;   // seconds between the results asked for
    std::string prompt; // shown before the step; empty for none
};

struct Procedure {
    std::string name;
    std::string description;
    std::vector<ProcedureStep> steps;
};

// The longest step a procedure may hold: a day. The instrument times up to 999 s by itself;
// longer steps are timed by the program.
inline constexpr int kLongestStepSeconds = 24 * 3600;
