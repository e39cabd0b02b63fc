#pragma once
#include "engine/ProcedureRunner.h"
#include "engine/RunAnalysis.h"
#include "engine/RunData.h"
#include "history/HistoryStore.h"
#include "history/ProcedureFigures.h"
#include "history/TestFigures.h"
#include "history/TestRecord.h"

#include <optional>
#include <string>
#include <vector>

// What a test of several measurements came to: each measuring point's figures and verdict, the
// step-voltage figures when its steps rise in voltage on one connection, the comparison of the
// phases to earth, and the test's verdict: its worst point's, and never a pass while a point it
// planned was not measured.

// One step as it was run: nothing in `run` when it never ran.
struct MeasuredStep {
    std::string point;
    int volts = 0;
    std::optional<RunFigures> run;
    std::optional<double> endOhms; // the last reading of the step
    int number = 0;                // in its procedure, from 1; 0: its place in the list
};

// The steps of a procedure as its runner ran them; `runs` are the recorder's runs the outcomes
// point into.
std::vector<MeasuredStep> MeasuredStepsOf(const Procedure& procedure,
                                          const std::vector<StepOutcome>& outcomes,
                                          const std::vector<Run>& runs);

// The program's own limits for the flags (no standard gives them): a step-voltage step whose R
// falls by more than this share from the step before, and phases whose highest corrected R1min
// exceeds this many times the lowest.
struct ProcedureLimits {
    double stepVoltageDrop = 0.25;
    double phaseRatio = 2.0;
};

struct StepResult {
    MeasuredStep step;
    std::optional<TestFigures> figures; // nothing for a step that never ran
};

struct ProcedureResult {
    std::vector<StepResult> steps;                 // every step planned, measured or not
    std::optional<StepVoltageFigures> stepVoltage; // steps at rising voltages on one point
    std::optional<PhaseComparison> phases;         // two or more points to earth with an R1min
    std::vector<PlannedStep> notMeasured;          // the steps without figures, in step order
    // Whether `steps` are known to be all the test planned: not for a stored test whose plan
    // was not kept, which is then incomplete whatever it measured.
    bool planKnown = true;
    Verdict verdict = Verdict::NotAssessed;
    // A step-voltage drop or a phase ratio beyond the limits.
    bool Flagged() const;
    // A point planned and not measured, or a plan not known: never a pass, and a fail stays one.
    bool Incomplete() const { return !planKnown || !notMeasured.empty(); }
};

// `record` is the test's (asset and conditions); each step is judged at its own voltage.
ProcedureResult ResultOf(const std::vector<MeasuredStep>& steps, const TestRecord& record,
                         double otherReferenceC, const ProcedureLimits& limits);
// The same from each step's figures as they were computed before: a step without figures was not
// measured. Of each step only its number, point, voltage and end are read. `planKnown`: whether
// `steps` are every step the test planned.
ProcedureResult ResultOfFigures(std::vector<StepResult> steps, const ProcedureLimits& limits,
                                bool planKnown);
// The same of a stored test from its measurements (in step order) and the plan they carry: each
// planned step the measurement of that step, or a step not measured. The plan is not known when
// no measurement carries one, when two carry different ones, or when a measurement is of a step
// outside it or at another point than its step planned. `ends`: each measurement's R at its end as
// the caller read it (parallel to `measurements`); where none, its last figure (at 10 min, else at
// 1 min).
ProcedureResult ResultOfStored(const std::vector<const StoredTest*>& measurements,
                               const ProcedureLimits& limits,
                               const std::vector<std::optional<double>>& ends = {});

// The step-voltage figures of steps that ran at rising voltages on one point (at least two);
// nothing for any other steps.
std::optional<StepVoltageFigures> StepVoltageOf(const std::vector<StepResult>& steps,
                                                double dropShare);

// The step-voltage tests among an asset's stored tests (oldest first): the measurements of one
// test at one point at rising voltages, each step's R its last figure (at 10 min, else at 1 min).
struct StoredStepVoltage {
    std::string testKey;
    std::int64_t startWallMs = 0; // of its first step
    StepVoltageFigures figures;
};
std::vector<StoredStepVoltage> StepVoltageTestsOf(const std::vector<StoredTest>& tests,
                                                  double dropShare);

// The measurements of the test of several `testKey` among an asset's tests, in step order as
// HistoryStore::Measurements() gives them: a test's measurements are one asset's.
std::vector<const StoredTest*> MeasurementsOf(const std::vector<StoredTest>& tests,
                                              const std::string& testKey);
// The tests of several among an asset's tests, each as MeasurementsOf() gives it, in the order
// of their first measurement.
std::vector<std::vector<const StoredTest*>>
MeasurementsByTest(const std::vector<StoredTest>& tests);

// Fail when a point failed; Pass when every point that ran passed; else not assessed.
Verdict WorstVerdict(const std::vector<Verdict>& verdicts);
// The verdict of a test of several from its measured points' verdicts: fail when one failed;
// else incomplete unless `complete` (every planned point measured, the plan known); else the
// worst.
Verdict TestVerdict(const std::vector<Verdict>& measured, bool complete);
