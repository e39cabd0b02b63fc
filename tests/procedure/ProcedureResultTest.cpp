// What a test of several measurements comes to: which figures apply to its steps, and its
// verdict, the worst point's.
#include "history/ProcedureResult.h"

#include <gtest/gtest.h>

namespace {

// Readings are held in ohms; the tests write them in megohms and scale them here.
constexpr double kMegohm = 1e6;

// A step that ran with R at 1 min (and at its end) of `megohms`, and a sound PI.
MeasuredStep Ran(const std::string& point, int volts, double megohms) {
    RunFigures run;
    run.r60 = megohms * kMegohm;
    run.pi = 3.0;
    return {point, volts, run, megohms * kMegohm};
}

// A step that never ran keeps its point and voltage but has neither figures nor a final reading.
// That absence is what sets it apart from a step built by Ran.
MeasuredStep NotRun(const std::string& point, int volts) {
    return {point, volts, std::nullopt, std::nullopt};
}

// A motor rated 0.4 kV, random-wound: IEEE 43's minimum is 5 MΩ at 40 °C.
TestRecord Motor() {
    TestRecord record;
    record.asset.id = "M-1";
    record.asset.kind = AssetKind::RotatingMachine;
    record.asset.ratedKv = 0.4;
    record.asset.winding = WindingType::RandomOrLowVoltage;
    record.asset.insulationClass = InsulationClass::F;
    // The insulation is put at the 40 °C to which the minimum refers, so the megohms in the tests
    // can be set against 5 MΩ directly.
    record.conditions.insulationC = 40;
    return record;
}

TEST(ProcedureResult, RisingVoltagesOnOnePointAreAStepVoltageTest) {
    // The fall from 2000 to 1400 MΩ is 600 of 2000, or 30 %. The third step has a voltage but no
    // reading, so it can take no part in the comparison.
    const ProcedureResult result =
        ResultOf({Ran("winding", 250, 2000), Ran("winding", 500, 1400), NotRun("winding", 1000)},
                 Motor(), 20, {});
    ASSERT_TRUE(result.stepVoltage);
    ASSERT_EQ(result.stepVoltage->steps.size(), 2u) << "a step that never ran is left out";
    EXPECT_TRUE(result.stepVoltage->flagged) << "30 % down is more than a quarter";
    EXPECT_TRUE(result.Flagged());
    EXPECT_FALSE(result.phases) << "one point is no comparison of phases";
    // The step left out of the step-voltage comparison still has its row in the overall result,
    // without figures, so the two lists may differ in length.
    ASSERT_EQ(result.steps.size(), 3u);
    EXPECT_FALSE(result.steps[2].figures);
}

TEST(ProcedureResult, TheDropLimitIsTheSettingGiven) {
    // The same 30 % fall that is flagged under the default settings stays below a limit of 0.35.
    // Flagged() covers the comparison of phases too, which a single point cannot set off.
    const std::vector<MeasuredStep> steps = {Ran("winding", 250, 2000), Ran("winding", 500, 1400)};
    EXPECT_FALSE(ResultOf(steps, Motor(), 20, {.stepVoltageDrop = 0.35}).Flagged());
}

TEST(ProcedureResult, OtherPointsOrFallingVoltagesAreNoStepVoltageTest) {
    // Both conditions are tried apart: first the voltage rises but the point changes, then the
    // point stays but the voltage falls from 1000 to 500.
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 500, 100), Ran("V-E", 1000, 100)}, Motor(), 20, {}).stepVoltage);
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 1000, 100), Ran("U-E", 500, 100)}, Motor(), 20, {}).stepVoltage);
}

TEST(ProcedureResult, PhasesToEarthAreComparedAndTheWeakestStandsOut) {
    // The U-V step has the lowest reading, 50 MΩ, on purpose: were it counted, it would take the
    // place of V-E as the lowest and raise the ratio from 2.5 to 20.
    const ProcedureResult result = ResultOf(
        {Ran("U-E", 500, 900), Ran("V-E", 500, 400), Ran("W-E", 500, 1000), Ran("U-V", 500, 50)},
        Motor(), 20, {});
    ASSERT_TRUE(result.phases);
    EXPECT_EQ(result.phases->lowest->point, "V-E") << "U-V is between phases, not to earth";
    EXPECT_EQ(result.phases->highest->point, "W-E");
    // Highest over lowest: 1000 MΩ of W-E divided by 400 MΩ of V-E.
    EXPECT_DOUBLE_EQ(*result.phases->ratio, 2.5);
    EXPECT_TRUE(result.phases->flagged);
    // Here the ratio is 900 / 400 = 2.25, below the limit of 3 that is passed in, so nothing is
    // flagged. Two phases are enough for the call; no third is needed.
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 500, 900), Ran("V-E", 500, 400)}, Motor(), 20, {.phaseRatio = 3})
            .Flagged());
}

TEST(ProcedureResult, EachPointIsJudgedAndTheTestTakesTheWorst) {
    // 900 MΩ lies well above the motor's 5 MΩ minimum and 3 MΩ lies below it, so the two points
    // get opposite verdicts and the result has to choose.
    const ProcedureResult result =
        ResultOf({Ran("U-E", 500, 900), Ran("V-E", 500, 3)}, Motor(), 20, {});
    // The verdicts below are read through these optionals, so the test must stop here if either
    // step came back without figures.
    ASSERT_TRUE(result.steps[0].figures && result.steps[1].figures);
    EXPECT_EQ(result.steps[0].figures->acceptance.verdict, Verdict::Pass);
    EXPECT_EQ(result.steps[1].figures->acceptance.verdict, Verdict::Fail);
    EXPECT_EQ(result.verdict, Verdict::Fail);
}

struct WorstCase {
    const char* name;
    std::vector<Verdict> verdicts;
    Verdict worst;
};

void PrintTo(const WorstCase& c, std::ostream* os) {
    *os << c.name;
}

class WorstVerdictOf : public ::testing::TestWithParam<WorstCase> {};

TEST_P(WorstVerdictOf, Points) {
    EXPECT_EQ(WorstVerdict(GetParam().verdicts), GetParam().worst);
}

// The order from worst to best is Fail, NotAssessed, Pass: one point that could not be assessed
// keeps the rest from passing, and a fail outranks both. With no verdicts at all the answer is
// NotAssessed, so an empty list cannot pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorstVerdictOf,
    ::testing::Values(
        WorstCase{"AllPass", {Verdict::Pass, Verdict::Pass}, Verdict::Pass},
        WorstCase{"OneFails", {Verdict::Pass, Verdict::Fail, Verdict::NotAssessed}, Verdict::Fail},
        WorstCase{"OneNotAssessed", {Verdict::Pass, Verdict::NotAssessed}, Verdict::NotAssessed},
        WorstCase{"NoPointRan", {}, Verdict::NotAssessed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A stored measurement of test "t" at `step` of kThreePhases, with a verdict of its own; `plan`
// the plan it carries (empty: none kept).
StoredTest StoredAt(int step, Verdict verdict, std::vector<PlannedStep> plan) {
    StoredTest test;
    test.id = step;
    // The step number is the index, so slot 0 is only padding and `step` must stay within 1 to 4.
    // Step 4, U-V, lies beyond the three steps of kThreePhases and serves the case of a
    // measurement outside the plan.
    const char* points[] = {"", "U-E", "V-E", "W-E", "U-V"};
    test.place = MeasurementPlace{"t", "motor-phases", step, points[step], std::move(plan)};
    test.conditions.testVolts = 500;
    test.figures.r1min = 900 * kMegohm;
    // The verdict is set straight from the case and does not follow from the 900 MΩ above, so a
    // case can combine verdicts freely.
    test.figures.acceptance.verdict = verdict;
    return test;
}

const std::vector<PlannedStep> kThreePhases = {{1, "U-E", 500}, {2, "V-E", 500}, {3, "W-E", 500}};
// The same but for its third point, which the measurement of step 3 (W-E) is not.
const std::vector<PlannedStep> kOtherThirdPoint = {
    {1, "U-E", 500}, {2, "V-E", 500}, {3, "U-V", 500}};

// What one set of stored measurements must come to. When `planKnown` is false, `notMeasured` is
// empty in these cases: without an agreed plan there is no telling which points are missing.
struct StoredCase {
    const char* name;
    std::vector<StoredTest> measurements;
    Verdict verdict;
    std::vector<int> notMeasured; // the steps
    bool planKnown;
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredTestVerdict : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredTestVerdict, NeverPassesWithoutEveryPlannedPoint) {
    const StoredCase& c = GetParam();
    // The pointers refer to the measurements inside the test parameter, which outlives the test
    // body, so nothing is copied and nothing dangles.
    std::vector<const StoredTest*> measurements;
    for (const StoredTest& test : c.measurements)
        measurements.push_back(&test);
    const ProcedureResult result = ResultOfStored(measurements, {});
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.planKnown, c.planKnown);
    std::vector<int> notMeasured;
    for (const PlannedStep& step : result.notMeasured)
        notMeasured.push_back(step.step);
    EXPECT_EQ(notMeasured, c.notMeasured);
    // Every measurement is among the steps, whatever the plan says.
    for (const StoredTest& test : c.measurements)
        EXPECT_TRUE(std::ranges::any_of(result.steps, [&](const StepResult& step) {
            // The figures are asked for as well as the number, because a planned step that was not
            // measured could carry the same number without them.
            return step.figures && step.step.number == test.place->step;
        })) << test.place->step;
}

// A fail stands whatever is missing; short of that, a missing point or a plan that is not known
// makes the test Incomplete, even if each stored verdict is Pass. NotAssessed and Pass come into
// play once the plan is known and fully measured. The plan counts as known when each measurement
// carries the same one and fits it: a measurement without a plan, a plan of two steps beside one
// of three, a step 4 outside three, or W-E measured where U-V was planned each make it unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTestVerdict,
    ::testing::Values(
        StoredCase{"EveryPlannedPointPassed",
                   {StoredAt(1, Verdict::Pass, kThreePhases),
                    StoredAt(2, Verdict::Pass, kThreePhases),
                    StoredAt(3, Verdict::Pass, kThreePhases)},
                   Verdict::Pass,
                   {},
                   true},
        StoredCase{"EndedAfterTheFirstOfThree",
                   {StoredAt(1, Verdict::Pass, kThreePhases)},
                   Verdict::Incomplete,
                   {2, 3},
                   true},
        StoredCase{
            "TheMiddlePointMissing",
            {StoredAt(1, Verdict::Pass, kThreePhases), StoredAt(3, Verdict::Pass, kThreePhases)},
            Verdict::Incomplete,
            {2},
            true},
        StoredCase{"AFailIsAFailWhateverIsMissing",
                   {StoredAt(1, Verdict::Fail, kThreePhases)},
                   Verdict::Fail,
                   {2, 3},
                   true},
        StoredCase{"EveryPointMeasuredOneNotAssessed",
                   {StoredAt(1, Verdict::Pass, kThreePhases),
                    StoredAt(2, Verdict::NotAssessed, kThreePhases),
                    StoredAt(3, Verdict::Pass, kThreePhases)},
                   Verdict::NotAssessed,
                   {},
                   true},
        StoredCase{"NoPlanKept",
                   {StoredAt(1, Verdict::Pass, {}), StoredAt(2, Verdict::Pass, {}),
                    StoredAt(3, Verdict::Pass, {})},
                   Verdict::Incomplete,
                   {},
                   false},
        StoredCase{"OneMeasurementWithoutThePlan",
                   {StoredAt(1, Verdict::Pass, kThreePhases), StoredAt(2, Verdict::Pass, {}),
                    StoredAt(3, Verdict::Pass, kThreePhases)},
                   Verdict::Incomplete,
                   {},
                   false},
        StoredCase{"PlansThatDisagree",
                   {StoredAt(1, Verdict::Pass, kThreePhases),
                    StoredAt(2, Verdict::Pass, {{1, "U-E", 500}, {2, "V-E", 500}})},
                   Verdict::Incomplete,
                   {},
                   false},
        StoredCase{
            "AMeasurementOutsideThePlan",
            {StoredAt(1, Verdict::Pass, kThreePhases), StoredAt(2, Verdict::Pass, kThreePhases),
             StoredAt(3, Verdict::Pass, kThreePhases), StoredAt(4, Verdict::Pass, kThreePhases)},
            Verdict::Incomplete,
            {},
            false},
        StoredCase{"AMeasurementAtAnotherPointThanPlanned",
                   {StoredAt(1, Verdict::Pass, kOtherThirdPoint),
                    StoredAt(2, Verdict::Pass, kOtherThirdPoint),
                    StoredAt(3, Verdict::Pass, kOtherThirdPoint)},
                   Verdict::Incomplete,
                   {},
                   false},
        StoredCase{"NothingStored", {}, Verdict::Incomplete, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// As it runs: the steps that never ran are the points not measured.
TEST(ProcedureResult, AProcedureEndedBeforeItsLastStepIsIncomplete) {
    // No plan is handed over here: the list of steps serves as the plan, and the numbers 2 and 3
    // expected below come from the positions in it. The pass of the first point stands for that
    // point alone.
    const ProcedureResult result =
        ResultOf({Ran("U-E", 500, 900), NotRun("V-E", 500), NotRun("W-E", 500)}, Motor(), 20, {});
    EXPECT_EQ(result.steps[0].figures->acceptance.verdict, Verdict::Pass);
    EXPECT_EQ(result.verdict, Verdict::Incomplete);
    EXPECT_EQ(result.notMeasured, (std::vector<PlannedStep>{{2, "V-E", 500}, {3, "W-E", 500}}));
}

} // namespace
