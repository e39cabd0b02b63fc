/*
 * Turns the records and times of one step's run into a single ending, and decides from that ending
 * whether another step may follow. Four rules each give a Judgement, and EndingOf ranks them into
 * a StepEnding, which MayGoOn weighs against the next step's voltage. The checks on a single
 * reading or record stand apart, so a caller can apply them during a run with the same thresholds.
 * Nothing here keeps state: each result depends on the arguments alone.
 */
#include "engine/ProcedureRules.h"

#include <algorithm>
#include <cmath>

namespace {

// The instrument's run time is read in whole seconds; a step that reached its last second has
// run its time.
constexpr double kTimeSlackSeconds = 1.0;

// Records without a reading are dropped, so the readings on either side of a gap become
// neighbours: 100, none, 5 is compared as 100 to 5 and counts as a fall.
std::vector<double> ReadingsOf(const std::vector<RunRecord>& records) {
    std::vector<double> readings;
    for (const RunRecord& record : records)
        if (record.ohms)
            readings.push_back(*record.ohms);
    return readings;
}

} // namespace

bool FellAsAtBreakdown(double before, double now) {
    return now < before * kBreakdownShare;
}

Judgement BreakdownRule(const StepRun& run) {
    const std::vector<double> readings = ReadingsOf(run.records);
    for (std::size_t n = 1; n < readings.size(); ++n)
        if (FellAsAtBreakdown(readings[n - 1], readings[n]))
            return Judgement::Failed;
    return readings.size() < static_cast<std::size_t>(kReadingsNeeded) ? Judgement::Unknown
                                                                       : Judgement::Passed;
}

Judgement EarlyEndRule(const StepRun& run) {
    if (run.stoppedByProgram)
        return Judgement::Passed;
    // The tested time counts from START, the delay time included.
    if (!run.plannedSeconds || !run.delaySeconds)
        return Judgement::Unknown;
    // With a delay of 5 s and 60 s planned, 64 s tested passes (65 is not below 65), while 63.9 s
    // fails.
    return run.testedSeconds + kTimeSlackSeconds < *run.delaySeconds + *run.plannedSeconds
               ? Judgement::Failed
               : Judgement::Passed;
}

bool VoltageDue(const RunRecord& record, std::optional<double> delaySeconds) {
    return !delaySeconds || record.seconds >= *delaySeconds + kVoltageDueSeconds;
}

Judgement VoltageOf(const RunRecord& record, int volts) {
    if (!record.volts)
        return Judgement::Unknown;
    // The bounds are included: at 500 V, 450 to 550 pass.
    return std::abs(*record.volts - volts) <= volts * kVoltageTolerance ? Judgement::Passed
                                                                        : Judgement::Failed;
}

Judgement VoltageRule(const StepRun& run) {
    bool judged = false;
    for (const RunRecord& record : run.records) {
        if (!VoltageDue(record, run.delaySeconds))
            continue;
        judged = true;
        if (const Judgement judgement = VoltageOf(record, run.volts);
            judgement != Judgement::Passed)
            return judgement;
    }
    // Reached with judged set only if every due record passed; a run still going on with none due
    // yet has nothing against it.
    if (judged || !run.over)
        return Judgement::Passed;
    return run.records.empty() ? Judgement::Unknown : VoltageOf(run.records.back(), run.volts);
}

Judgement LowerLimitRule(const StepRun& run) {
    if (!run.lowerLimitOhms)
        return Judgement::Passed;
    if (run.records.empty() || !run.records.back().ohms)
        return Judgement::Unknown;
    return *run.records.back().ohms < *run.lowerLimitOhms ? Judgement::Failed : Judgement::Passed;
}

StepEnding EndingOf(const StepRun& run) {
    // Kept for two checks: a fall outranks everything, but too few readings count only after the
    // early end and the voltage.
    const Judgement breakdown = BreakdownRule(run);
    if (breakdown == Judgement::Failed)
        return StepEnding::Breakdown;
    if (EarlyEndRule(run) != Judgement::Passed)
        return StepEnding::EndedEarly;
    if (VoltageRule(run) != Judgement::Passed)
        return StepEnding::VoltageNotHeld;
    if (breakdown == Judgement::Unknown)
        return StepEnding::TooFewReadings;
    switch (LowerLimitRule(run)) {
    case Judgement::Failed:
        return StepEnding::BelowLowerLimit;
    case Judgement::Unknown:
        return StepEnding::LimitNotJudged;
    case Judgement::Passed:
        break;
    }
    return StepEnding::Completed;
}

bool EndsTheProcedure(StepEnding ending) {
    switch (ending) {
    case StepEnding::Completed:
    case StepEnding::BelowLowerLimit:
    case StepEnding::LimitNotJudged:
        return false;
    case StepEnding::EndedEarly:
    case StepEnding::Breakdown:
    case StepEnding::VoltageNotHeld:
    case StepEnding::TooFewReadings:
        return true;
    }
    // Reached only by a value outside the enumerators, which ends the procedure.
    return true;
}

// Past the first two checks only BelowLowerLimit and LimitNotJudged remain: after 500 V another
// 500 V step may follow, 1000 V may not.
bool MayGoOn(StepEnding ending, const ProcedureStep& step, const ProcedureStep& next) {
    if (EndsTheProcedure(ending))
        return false;
    if (ending == StepEnding::Completed)
        return true;
    // A step whose voltage is asked for may turn out higher: it counts as higher.
    return step.volts && next.volts && *next.volts <= *step.volts;
}

bool ReadingsFit(double stepSeconds, int interval) {
    // Results are asked every `interval` seconds from START; the one asked at the step's end
    // is still taken, so a step of two intervals gets two.
    return interval >= 1 && stepSeconds >= static_cast<double>(kReadingsNeeded) * interval;
}
