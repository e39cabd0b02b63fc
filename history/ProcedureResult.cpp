#include "history/ProcedureResult.h"

#include <algorithm>
#include <utility>

namespace {

// The steps that ran, when there are at least two, all on one point, at rising voltages.
std::optional<std::vector<VoltageStepEnd>>
RisingVoltageSteps(const std::vector<StepResult>& steps) {
    std::vector<VoltageStepEnd> ends;
    const MeasuredStep* before = nullptr;
    for (const StepResult& result : steps) {
        if (!result.figures)
            continue;
        const MeasuredStep& step = result.step;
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

bool ProcedureResult::Flagged() const {
    return (stepVoltage && stepVoltage->flagged) || (phases && phases->flagged);
}

Verdict WorstVerdict(const std::vector<Verdict>& verdicts) {
    if (std::ranges::find(verdicts, Verdict::Fail) != verdicts.end())
        return Verdict::Fail;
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
    if (const std::optional<std::vector<VoltageStepEnd>> rising = RisingVoltageSteps(steps))
        result.stepVoltage = StepVoltageFiguresOf(*rising, limits.stepVoltageDrop);
    const PhaseComparison phases = ComparePhases(points, limits.phaseRatio);
    if (phases.ratio)
        result.phases = phases;
    result.verdict = WorstVerdict(verdicts);
    result.steps = std::move(steps);
    return result;
}
