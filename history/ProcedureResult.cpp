/*
 * Brings the steps of a test, just measured or read back from the store, into one form and derives
 * the result of the whole test from it. Fresh runs pass through MeasuredStepsOf and ResultOf,
 * which computes the figures of each step and hands them to ResultOfFigures; stored measurements
 * become the same kind of step in StoredSteps. A step without figures keeps its place in the list
 * but is passed over by the calculations.
 */
#include "history/ProcedureResult.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The steps that ran, when there are at least two, all on one point, at rising voltages.
std::optional<std::vector<VoltageStepEnd>>
RisingVoltageSteps(const std::vector<StepResult>& steps) {
    std::vector<VoltageStepEnd> ends;
    // The last step that ran, not simply the previous one: with 500 V run, 1000 V not run and 2500
    // V run, 2500 is compared with 500.
    const MeasuredStep* before = nullptr;
    for (const StepResult& result : steps) {
        if (!result.figures)
            continue;
        const MeasuredStep& step = result.step;
        // One step on another point, or at an equal or lower voltage, rejects the whole list, not
        // just that step.
        if (before && (step.point != before->point || step.volts <= before->volts))
            return std::nullopt;
        ends.push_back({static_cast<double>(step.volts), step.endOhms});
        before = &step;
    }
    if (ends.size() < 2)
        return std::nullopt;
    return ends;
}

} // namespace

std::vector<MeasuredStep> MeasuredStepsOf(const Procedure& procedure,
                                          const std::vector<StepOutcome>& outcomes,
                                          const std::vector<Run>& runs) {
    std::vector<MeasuredStep> measured;
    for (std::size_t n = 0; n < procedure.steps.size(); ++n) {
        // Added before the outcome is looked at, so the result has one entry for each procedure
        // step, in the same order, whether it ran or not.
        MeasuredStep& step = measured.emplace_back();
        step.point = procedure.steps[n].point;
        step.volts = procedure.steps[n].volts.value_or(0);
        // Outcomes belong to steps by position. A step past their end, or an index outside `runs`,
        // counts as not run.
        const std::optional<std::size_t> index =
            n < outcomes.size() ? outcomes[n].runIndex : std::nullopt;
        if (!index || *index >= runs.size())
            continue;
        const Run& run = runs[*index];
        step.run = run.Figures();
        // Later readings overwrite earlier ones and records without one are skipped: 5, 7, none
        // ends at 7.
        for (const RunRecord& record : run.records)
            if (record.ohms)
                step.endOhms = record.ohms;
    }
    return measured;
}

std::optional<StepVoltageFigures> StepVoltageOf(const std::vector<StepResult>& steps,
                                                double dropShare) {
    const std::optional<std::vector<VoltageStepEnd>> rising = RisingVoltageSteps(steps);
    if (!rising)
        return std::nullopt;
    return StepVoltageFiguresOf(*rising, dropShare);
}

std::vector<StepResult> StoredSteps(const std::vector<const StoredTest*>& measurements) {
    std::vector<StepResult> steps;
    steps.reserve(measurements.size());
    for (const StoredTest* test : measurements)
        steps.push_back({{test->place ? test->place->point : std::string(),
                          static_cast<int>(test->conditions.testVolts.value_or(0)), std::nullopt,
                          test->figures.r10min ? test->figures.r10min : test->figures.r1min},
                         test->figures});
    return steps;
}

std::vector<StoredStepVoltage> StepVoltageTestsOf(const std::vector<StoredTest>& tests,
                                                  double dropShare) {
    // Holds pointers into `tests`, and only to tests with a place, which the sort below
    // dereferences.
    std::map<std::string, std::vector<const StoredTest*>> byKey;
    for (const StoredTest& test : tests)
        if (test.place)
            byKey[test.place->testKey].push_back(&test);
    std::vector<StoredStepVoltage> found;
    for (auto& [key, measurements] : byKey) {
        // Must come before StepVoltageOf, which judges the rise from neighbour to neighbour, and
        // makes front() the first step, whose start time is taken.
        std::ranges::sort(measurements, {}, [](const StoredTest* t) { return t->place->step; });
        if (std::optional<StepVoltageFigures> figures =
                StepVoltageOf(StoredSteps(measurements), dropShare))
            found.push_back({key, measurements.front()->startWallMs, std::move(*figures)});
    }
    // The map yields its groups in key order, so the order in time has to be made here.
    std::ranges::sort(found, {}, &StoredStepVoltage::startWallMs);
    return found;
}

bool ProcedureResult::Flagged() const {
    return (stepVoltage && stepVoltage->flagged) || (phases && phases->flagged);
}

Verdict WorstVerdict(const std::vector<Verdict>& verdicts) {
    if (std::ranges::find(verdicts, Verdict::Fail) != verdicts.end())
        return Verdict::Fail;
    // all_of is true for an empty list; without the first check a test in which nothing ran would
    // pass.
    if (!verdicts.empty() &&
        std::ranges::all_of(verdicts, [](Verdict verdict) { return verdict == Verdict::Pass; }))
        return Verdict::Pass;
    return Verdict::NotAssessed;
}

ProcedureResult ResultOf(const std::vector<MeasuredStep>& steps, const TestRecord& record,
                         double otherReferenceC, const ProcedureLimits& limits) {
    std::vector<StepResult> results;
    for (const MeasuredStep& step : steps) {
        StepResult& result = results.emplace_back(StepResult{step, std::nullopt});
        if (!step.run)
            continue;
        // A fresh copy for each step, so that the voltage set on it leaves the caller's record
        // unchanged.
        TestRecord atStep = record;
        atStep.conditions.testVolts = step.volts;
        result.figures = FiguresOfTest(*step.run, atStep, otherReferenceC);
    }
    return ResultOfFigures(std::move(results), limits);
}

ProcedureResult ResultOfFigures(std::vector<StepResult> steps, const ProcedureLimits& limits) {
    ProcedureResult result;
    std::vector<PointR1min> points;
    std::vector<Verdict> verdicts;
    for (const StepResult& step : steps) {
        if (!step.figures)
            continue;
        verdicts.push_back(step.figures->acceptance.verdict);
        // A point measured again (a step-voltage test) is compared by its first measurement.
        if (std::ranges::none_of(points,
                                 [&](const PointR1min& p) { return p.point == step.step.point; }))
            points.push_back({step.step.point, step.figures->r1minCorrected});
    }
    result.stepVoltage = StepVoltageOf(steps, limits.stepVoltageDrop);
    const PhaseComparison phases = ComparePhases(points, limits.phaseRatio);
    if (phases.ratio)
        result.phases = phases;
    result.verdict = WorstVerdict(verdicts);
    // Moved last, because the loop and StepVoltageOf above still read `steps`.
    result.steps = std::move(steps);
    return result;
}
