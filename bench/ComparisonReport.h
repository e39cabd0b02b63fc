#pragma once
#include "bench/BenchFigures.h"
#include "bench/RoundTimer.h"

#include <string>

namespace bench {

// How one measure is named in the table and in the name=value line.
struct MeasureName {
    const char* figure;
    const char* key;
};

// One measure compared between the small and the large run: its median CPU at each (records
// `smallRange` and `largeRange`), and the ratio large / small with its spread, which `ratioGoal`
// states a goal for (empty: none).
void ReportComparison(Report& report, const Comparison& comparison, const MeasureName& name,
                      const std::string& smallRange, const std::string& largeRange,
                      const char* ratioGoal);

} // namespace bench
