#include "engine/ProcedureRules.h"

namespace {

// The instrument's run time is read in whole seconds; a step that reached its last second has
// run its time.
constexpr double kTimeSlackSeconds = 1.0;

bool BrokeDown(const std::vector<double>& readings) {
    for (std::size_t n = 1; n < readings.size(); ++n)
        if (readings[n] < readings[n - 1] * kBreakdownShare)
            return true;
    return false;
}

} // namespace

StepEnding EndingOf(const ProcedureStep& step, const StepRun& run,
                    std::optional<double> lowerLimitOhms) {
    if (BrokeDown(run.readings))
        return StepEnding::Breakdown;
    const bool early = step.durationSeconds && !run.stoppedByProgram &&
                       run.testedSeconds + kTimeSlackSeconds < *step.durationSeconds;
    if (early)
        return StepEnding::EndedEarly;
    if (lowerLimitOhms && !run.readings.empty() && run.readings.back() < *lowerLimitOhms)
        return StepEnding::BelowLowerLimit;
    return StepEnding::Completed;
}

bool MayGoOn(StepEnding ending, const ProcedureStep& step, const ProcedureStep& next) {
    switch (ending) {
    case StepEnding::Completed:
        return true;
    case StepEnding::EndedEarly:
    case StepEnding::Breakdown:
        return false;
    case StepEnding::BelowLowerLimit:
        // A step whose voltage is asked for may turn out higher: it counts as higher.
        return step.volts && next.volts && *next.volts <= *step.volts;
    }
    return false;
}
