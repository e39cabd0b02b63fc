/*
 * Turns readings already reduced to one value per step or point into percentage changes, ratios
 * and flags. The step figures compare neighbours in the order given, while the phase comparison
 * first filters its points and then looks only at the extremes. A missing reading leaves a figure
 * empty rather than zero, and an empty figure raises no flag.
 */
#include "history/ProcedureFigures.h"

#include <algorithm>
#include <iterator>

namespace {

// `from` is the divisor, so zero or less leaves the change empty; a `to` of zero is allowed and
// gives -100.
std::optional<double> ChangePercent(const std::optional<double>& from,
                                    const std::optional<double>& to) {
    if (!from || !to || *from <= 0)
        return std::nullopt;
    return (*to - *from) / *from * 100;
}

} // namespace

StepVoltageFigures StepVoltageFiguresOf(const std::vector<VoltageStepEnd>& ends, double dropShare) {
    StepVoltageFigures figures;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        StepVoltageFigures::Step step{ends[n].volts, ends[n].ohms, std::nullopt, false};
        if (n > 0) {
            step.changePercent = ChangePercent(ends[n - 1].ohms, ends[n].ohms);
            // A fall counts only if the voltage rose. With a dropShare of 0.25, 1000 to 700 ohms
            // is -30 and flagged; 1000 to 750 is exactly -25 and is not.
            step.flagged = ends[n].volts > ends[n - 1].volts && step.changePercent &&
                           *step.changePercent < -dropShare * 100;
        }
        figures.flagged = figures.flagged || step.flagged;
        figures.steps.push_back(step);
    }
    if (ends.size() >= 2) {
        const auto byVolts = [](const VoltageStepEnd& a, const VoltageStepEnd& b) {
            return a.volts < b.volts;
        };
        const auto [lowest, highest] = std::minmax_element(ends.begin(), ends.end(), byVolts);
        if (highest->volts > lowest->volts)
            figures.lowestToHighestPercent = ChangePercent(lowest->ohms, highest->ohms);
    }
    return figures;
}

bool IsToEarth(const std::string& point) {
    return point.size() > 2 && point.compare(point.size() - 2, 2, "-E") == 0;
}

PhaseComparison ComparePhases(const std::vector<PointR1min>& points, double ratioLimit) {
    std::vector<PointR1min> toEarth;
    std::copy_if(points.begin(), points.end(), std::back_inserter(toEarth), [](const auto& p) {
        // Keeps the dereferences and the division below valid.
        return IsToEarth(p.point) && p.r1minCorrected && *p.r1minCorrected > 0;
    });
    PhaseComparison comparison;
    if (toEarth.size() < 2)
        return comparison;
    const auto [lowest, highest] =
        std::minmax_element(toEarth.begin(), toEarth.end(), [](const auto& a, const auto& b) {
            return *a.r1minCorrected < *b.r1minCorrected;
        });
    comparison.lowest = *lowest;
    comparison.highest = *highest;
    comparison.ratio = *highest->r1minCorrected / *lowest->r1minCorrected;
    comparison.flagged = *comparison.ratio > ratioLimit;
    return comparison;
}
