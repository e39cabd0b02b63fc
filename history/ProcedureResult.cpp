/*
 * Combines the measurements of one procedure into a single result: step-voltage figures, a phase
 * comparison, the steps not measured and a verdict. Fresh runs enter through MeasuredStepsOf and
 * ResultOf, stored tests through MeasurementsOf and ResultOfStored; both paths meet in
 * ResultOfFigures. A step without figures counts as not measured throughout. Stored tests are
 * passed as pointers into the caller's vector, which must outlive them and stay unchanged.
 */
#include "history/ProcedureResult.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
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
        // The voltage must rise strictly on one point: 500, 1000, 2500 V qualifies, while 500,
        // 1000, 1000 V gives nothing at all rather than its first two steps. Steps that did not
        // run were skipped above and do not break the series.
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

// Gives one entry per procedure step, in order, even for steps that never ran. Those keep their
// number, point and voltage but have no run, which is how later code tells them apart.
std::vector<MeasuredStep> MeasuredStepsOf(const Procedure& procedure,
                                          const std::vector<StepOutcome>& outcomes,
                                          const std::vector<Run>& runs) {
    std::vector<MeasuredStep> measured;
    for (std::size_t n = 0; n < procedure.steps.size(); ++n) {
        MeasuredStep& step = measured.emplace_back();
        step.number = static_cast<int>(n) + 1;
        step.point = procedure.steps[n].point;
        // 0 stands for a voltage that is not known; ResultOfFigures turns it back into no value.
        step.volts = procedure.steps[n].volts.value_or(0);
        const std::optional<std::size_t> index =
            n < outcomes.size() ? outcomes[n].runIndex : std::nullopt;
        if (!index || *index >= runs.size())
            continue;
        const Run& run = runs[*index];
        step.run = run.Figures();
        // The last record with a resistance wins, so a run that ends in a gap still gives its
        // latest reading.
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

namespace {

// A stored measurement as a step: its R at the end `end`, else its last figure.
StepResult StoredStep(const StoredTest& test, const std::optional<double>& end) {
    // The 10-minute figure is preferred as the later of the two; it serves only when the caller
    // gave no end value.
    const std::optional<double> last =
        test.figures.r10min ? test.figures.r10min : test.figures.r1min;
    return {{test.place ? test.place->point : std::string(),
             static_cast<int>(std::lround(test.conditions.testVolts.value_or(0))), std::nullopt,
             end ? end : last, test.place ? test.place->step : 0},
            test.figures};
}

// The plan the measurements carry; none when none carries one or two carry different ones.
std::vector<PlannedStep> PlanOfMeasurements(const std::vector<const StoredTest*>& measurements) {
    const std::vector<PlannedStep>* plan = nullptr;
    for (const StoredTest* test : measurements) {
        // A single measurement without a place or plan is enough to give up on the plan.
        // StepsOfStored relies on this: a plan that is not empty means that every measurement has
        // a place.
        if (!test->place || test->place->plan.empty() || (plan && test->place->plan != *plan))
            return {};
        plan = &test->place->plan;
    }
    return plan ? *plan : std::vector<PlannedStep>{};
}

struct StoredStepList {
    std::vector<StepResult> steps;
    bool planKnown = false;
};

// The planned steps, each with its measurement or none; without a plan, the measurements.
StoredStepList StepsOfStored(const std::vector<const StoredTest*>& measurements,
                             const std::vector<std::optional<double>>& ends) {
    // `ends` runs parallel to `measurements` and may be shorter or empty; a missing entry makes
    // StoredStep fall back on the stored figures.
    const auto endOf = [&](std::size_t n) { return n < ends.size() ? ends[n] : std::nullopt; };
    const std::vector<PlannedStep> plan = PlanOfMeasurements(measurements);
    StoredStepList stored;
    stored.planKnown = !plan.empty();
    std::vector<bool> placed(measurements.size(), false);
    for (const PlannedStep& planned : plan) {
        bool measured = false;
        for (std::size_t n = 0; n < measurements.size(); ++n)
            if (measurements[n]->place->step == planned.step) {
                // Two measurements of the same step are both kept, one after the other, in the
                // order the caller sorted them.
                stored.steps.push_back(StoredStep(*measurements[n], endOf(n)));
                placed[n] = measured = true;
                // A measurement at another point than its step planned: the plan is not this
                // test's.
                stored.planKnown =
                    stored.planKnown && measurements[n]->place->point == planned.point;
            }
        if (!measured)
            stored.steps.push_back({{planned.point, planned.volts.value_or(0), std::nullopt,
                                     std::nullopt, planned.step},
                                    std::nullopt});
    }
    // A measurement outside the plan is kept, and the plan is then not to be trusted.
    for (std::size_t n = 0; n < measurements.size(); ++n)
        if (!placed[n]) {
            stored.steps.push_back(StoredStep(*measurements[n], endOf(n)));
            stored.planKnown = false;
        }
    return stored;
}

} // namespace

std::vector<StoredStepVoltage> StepVoltageTestsOf(const std::vector<StoredTest>& tests,
                                                  double dropShare) {
    // Grouping needs a place, so tests without one are left out. The map orders groups by key,
    // which is why the result is sorted by start time at the end.
    std::map<std::string, std::vector<const StoredTest*>> byKey;
    for (const StoredTest& test : tests)
        if (test.place)
            byKey[test.place->testKey].push_back(&test);
    std::vector<StoredStepVoltage> found;
    for (auto& [key, measurements] : byKey) {
        // The steps must be in order before the figures are made, since the check for rising
        // voltages compares neighbours. It also makes front() the lowest step, whose start time
        // stands for the test.
        std::ranges::sort(measurements, {}, [](const StoredTest* t) { return t->place->step; });
        if (std::optional<StepVoltageFigures> figures =
                StepVoltageOf(StepsOfStored(measurements, {}).steps, dropShare))
            found.push_back({key, measurements.front()->startWallMs, std::move(*figures)});
    }
    std::ranges::sort(found, {}, &StoredStepVoltage::startWallMs);
    return found;
}

bool ProcedureResult::Flagged() const {
    return (stepVoltage && stepVoltage->flagged) || (phases && phases->flagged);
}

std::vector<const StoredTest*> MeasurementsOf(const std::vector<StoredTest>& tests,
                                              const std::string& testKey) {
    std::vector<const StoredTest*> steps;
    for (const StoredTest& test : tests)
        if (test.place && test.place->testKey == testKey)
            steps.push_back(&test);
    // Repeats of a step are ordered by start time, then by id, so the order does not depend on how
    // the tests were passed in.
    std::ranges::sort(steps, [](const StoredTest* a, const StoredTest* b) {
        return std::tie(a->place->step, a->startWallMs, a->id) <
               std::tie(b->place->step, b->startWallMs, b->id);
    });
    return steps;
}

std::vector<std::vector<const StoredTest*>>
MeasurementsByTest(const std::vector<StoredTest>& tests) {
    // Collects keys in order of first appearance, so the tests come out in the order `tests` first
    // mentions them.
    std::vector<std::string> keys;
    for (const StoredTest& test : tests)
        if (test.place && std::ranges::find(keys, test.place->testKey) == keys.end())
            keys.push_back(test.place->testKey);
    std::vector<std::vector<const StoredTest*>> byTest;
    byTest.reserve(keys.size());
    for (const std::string& key : keys)
        byTest.push_back(MeasurementsOf(tests, key));
    return byTest;
}

// A failure stands even when steps are missing, as further measurements cannot undo it. Otherwise
// a test that is not complete is Incomplete: two passes out of three planned steps do not make a
// Pass.
Verdict TestVerdict(const std::vector<Verdict>& measured, bool complete) {
    const Verdict worst = WorstVerdict(measured);
    return worst == Verdict::Fail || complete ? worst : Verdict::Incomplete;
}

// Pass needs at least one verdict and all of them Pass. An empty list, or one Pass beside one
// NotAssessed, gives NotAssessed.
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
        // Each step is assessed on its own copy of the record, because the test voltage differs
        // from step to step.
        TestRecord atStep = record;
        atStep.conditions.testVolts = step.volts;
        result.figures = FiguresOfTest(*step.run, atStep, otherReferenceC);
    }
    return ResultOfFigures(std::move(results), limits, true);
}

ProcedureResult ResultOfStored(const std::vector<const StoredTest*>& measurements,
                               const ProcedureLimits& limits,
                               const std::vector<std::optional<double>>& ends) {
    StoredStepList stored = StepsOfStored(measurements, ends);
    return ResultOfFigures(std::move(stored.steps), limits, stored.planKnown);
}

ProcedureResult ResultOfFigures(std::vector<StepResult> steps, const ProcedureLimits& limits,
                                bool planKnown) {
    ProcedureResult result;
    result.planKnown = planKnown;
    std::vector<PointR1min> points;
    std::vector<Verdict> verdicts;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const StepResult& step = steps[n];
        if (!step.figures) {
            // A step without a number of its own (0) is reported by its position in the list,
            // counted from 1.
            const int number = step.step.number > 0 ? step.step.number : static_cast<int>(n) + 1;
            result.notMeasured.push_back(
                {number, step.step.point,
                 step.step.volts > 0 ? std::optional(step.step.volts) : std::nullopt});
            continue;
        }
        verdicts.push_back(step.figures->acceptance.verdict);
        // A point measured again (a step-voltage test) is compared by its first measurement.
        if (std::ranges::none_of(points,
                                 [&](const PointR1min& p) { return p.point == step.step.point; }))
            points.push_back({step.step.point, step.figures->r1minCorrected});
    }
    // Both figures are made from `steps` before it is moved into the result below. The phase
    // comparison is kept only when it has a ratio.
    result.stepVoltage = StepVoltageOf(steps, limits.stepVoltageDrop);
    const PhaseComparison phases = ComparePhases(points, limits.phaseRatio);
    if (phases.ratio)
        result.phases = phases;
    // Asked only now, once the loop has filled the list of steps not measured.
    result.verdict = TestVerdict(verdicts, !result.Incomplete());
    result.steps = std::move(steps);
    return result;
}
