#pragma once
#include <optional>
#include <string>
#include <vector>

// The figures a procedure of several measurements adds to those of each measurement.

// A step-voltage test: R at the end of each step, at rising voltages on one connection. The
// instrument takes no new voltage during a test, so each step is a run of its own; the figures
// compare the ends of those runs. A resistance that falls as the voltage rises points to cracks,
// voids or contamination.
struct VoltageStepEnd {
    double volts = 0;
    std::optional<double> ohms; // R at the end of the step
};

struct StepVoltageFigures {
    struct Step {
        double volts = 0;
        std::optional<double> ohms;
        std::optional<double> changePercent; // from the step before; none for the first
        bool flagged = false;                // R fell more than the share allowed
    };
    std::vector<Step> steps;
    std::optional<double> lowestToHighestPercent; // from the lowest voltage's R to the highest's
    bool flagged = false;                         // any step flagged
};

// `dropShare`: a step is flagged when its R is more than this share below the step before's.
StepVoltageFigures StepVoltageFiguresOf(const std::vector<VoltageStepEnd>& ends, double dropShare);

// The phases or windings of a test: each measuring point's corrected R1min, compared among the
// phase-to-earth points (labels ending in "-E", such as U-E).
struct PointR1min {
    std::string point;
    std::optional<double> r1minCorrected;
};

struct PhaseComparison {
    std::optional<PointR1min> lowest, highest;
    std::optional<double> ratio; // highest over lowest
    bool flagged = false;        // the ratio exceeds the limit
};

// Nothing to compare with fewer than two phase-to-earth points that have a reading.
PhaseComparison ComparePhases(const std::vector<PointR1min>& points, double ratioLimit);

// Whether a measuring point's label names a phase or winding to earth.
bool IsToEarth(const std::string& point);
