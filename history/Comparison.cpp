/*
 * Works out by how many percent a test's corrected R1min and PI moved from the baseline and from
 * the previous test, and flags a low R1min.
 */
#include "history/Comparison.h"

namespace {

// A missing figure or a zero to divide by gives nothing; 80 now against 100 then gives -20.
std::optional<double> PercentChange(std::optional<double> now, std::optional<double> then) {
    if (!now || !then || *then == 0)
        return std::nullopt;
    return (*now - *then) / *then * 100.0;
}

} // namespace

Change ChangeBetween(const TrendFigures& now, const TrendFigures& then) {
    return {PercentChange(now.r1minCorrected, then.r1minCorrected), PercentChange(now.pi, then.pi)};
}

Comparison Compare(const TrendFigures& now, const std::optional<TrendFigures>& baseline,
                   const std::optional<TrendFigures>& previous, double share) {
    Comparison comparison;
    if (baseline) {
        comparison.fromBaseline = ChangeBetween(now, *baseline);
        // Strictly below: at a share of 0.5, exactly half the baseline is not flagged.
        comparison.belowBaseline = now.r1minCorrected && baseline->r1minCorrected &&
                                   *now.r1minCorrected < share * *baseline->r1minCorrected;
    }
    if (previous)
        comparison.fromPrevious = ChangeBetween(now, *previous);
    return comparison;
}
