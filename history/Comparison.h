#pragma once
#include <optional>

// How a test compares with the asset's baseline and its previous test. The flag threshold is
// this program's choice (a setting), not a figure of any standard.

inline constexpr double kDefaultBaselineShare = 0.5;

struct TrendFigures {
    std::optional<double> r1minCorrected;
    std::optional<double> pi;
};

struct Change {
    std::optional<double> r1minPercent; // (now - then) / then * 100
    std::optional<double> piPercent;
};

struct Comparison {
    std::optional<Change> fromBaseline; // nothing when the test is the baseline or has none
    std::optional<Change> fromPrevious; // nothing for the asset's first test
    // The corrected R1min fell below `share` of the baseline's.
    bool belowBaseline = false;
    // The test is the baseline in use, which the others are compared with (CompareTests).
    bool baselineInUse = false;
    // Neither the baseline nor compared with one: nothing of its point to compare with.
    bool NoBaseline() const { return !baselineInUse && !fromBaseline; }
};

Change ChangeBetween(const TrendFigures& now, const TrendFigures& then);

Comparison Compare(const TrendFigures& now, const std::optional<TrendFigures>& baseline,
                   const std::optional<TrendFigures>& previous, double share);
