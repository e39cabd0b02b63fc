/*
 * Reduces one comparison to two table rows and five keyed values. Medians go from nanoseconds to
 * microseconds for display, while the ratios pass through unscaled, and only the ratio row carries
 * the goal.
 */
#include "bench/ComparisonReport.h"

#include "engine/Format.h"

namespace bench {

namespace {

double Micros(std::int64_t nanos) {
    return static_cast<double>(nanos) / 1000.0;
}

} // namespace

void ReportComparison(Report& report, const Comparison& comparison, const MeasureName& name,
                      const std::string& smallRange, const std::string& largeRange,
                      const char* ratioGoal) {
    const double smallUs = Micros(Median(comparison.small));
    const double largeUs = Micros(Median(comparison.large));
    // The middle of the recorded ratios, not largeUs / smallUs, so the two rows need not divide
    // into each other exactly. The 0.1 and 0.9 quantiles give the spread around it.
    const double median = Quantile(comparison.ratios, 0.5);
    const double p10 = Quantile(comparison.ratios, 0.1);
    const double p90 = Quantile(comparison.ratios, 0.9);
    report.Row(Format("%s, median at %s / %s records", name.figure, smallRange.c_str(),
                      largeRange.c_str()),
               Format("%.1f / %.1f µs", smallUs, largeUs));
    report.Row(Format("%s, ratio large / small: median (p10–p90)", name.figure),
               Format("%.3f (%.3f–%.3f)", median, p10, p90), ratioGoal);
    report.Value(Format("%s_small_us", name.key), smallUs, 2);
    report.Value(Format("%s_large_us", name.key), largeUs, 2);
    report.Value(Format("%s_ratio", name.key), median, 3);
    report.Value(Format("%s_ratio_p10", name.key), p10, 3);
    report.Value(Format("%s_ratio_p90", name.key), p90, 3);
}

} // namespace bench
