// What a test of several measurements comes to: which figures apply to its steps, and its
// verdict, the worst point's.
#include "history/ProcedureResult.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMegohm = 1e6;

// A step that ran with R at 1 min (and at its end) of `megohms`, and a sound PI.
MeasuredStep Ran(const std::string& point, int volts, double megohms) {
    // The 1-minute value and the last reading are set to the same number, so a test controls both
    // with `megohms` and the fixed PI does not vary between steps.
    RunFigures run;
    run.r60 = megohms * kMegohm;
    run.pi = 3.0;
    return {point, volts, run, megohms * kMegohm};
}

// Keeps the point and voltage that were planned but has neither figures nor a reading, as for a
// test stopped early.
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
    // 40 °C is the reference temperature of IEEE 43, where its correction factor is 1.
    record.conditions.insulationC = 40;
    return record;
}

// From 2000 to 1400 is -30 %, which raises the flag. The step at 1000 V never ran: it is missing
// from the step-voltage figures but keeps its place among the result's steps, without figures.
TEST(ProcedureResult, RisingVoltagesOnOnePointAreAStepVoltageTest) {
    const ProcedureResult result =
        ResultOf({Ran("winding", 250, 2000), Ran("winding", 500, 1400), NotRun("winding", 1000)},
                 Motor(), 20, {});
    ASSERT_TRUE(result.stepVoltage);
    ASSERT_EQ(result.stepVoltage->steps.size(), 2u) << "a step that never ran is left out";
    EXPECT_TRUE(result.stepVoltage->flagged) << "30 % down is more than a quarter";
    EXPECT_TRUE(result.Flagged());
    EXPECT_FALSE(result.phases) << "one point is no comparison of phases";
    ASSERT_EQ(result.steps.size(), 3u);
    EXPECT_FALSE(result.steps[2].figures);
}

// The same fall of 30 % as in the test above stays unflagged once the limit is 35 %.
TEST(ProcedureResult, TheDropLimitIsTheSettingGiven) {
    const std::vector<MeasuredStep> steps = {Ran("winding", 250, 2000), Ran("winding", 500, 1400)};
    EXPECT_FALSE(ResultOf(steps, Motor(), 20, {.stepVoltageDrop = 0.35}).Flagged());
}

// Both conditions are needed: the first case has rising voltages on two points, the second has one
// point with falling voltages.
TEST(ProcedureResult, OtherPointsOrFallingVoltagesAreNoStepVoltageTest) {
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 500, 100), Ran("V-E", 1000, 100)}, Motor(), 20, {}).stepVoltage);
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 1000, 100), Ran("U-E", 500, 100)}, Motor(), 20, {}).stepVoltage);
}

// U-V reads lowest with 50 but is left out, so the ratio is 1000/400 = 2.5, above the default
// limit. In the last check 900/400 = 2.25 stays under the limit of 3 given there.
TEST(ProcedureResult, PhasesToEarthAreComparedAndTheWeakestStandsOut) {
    const ProcedureResult result = ResultOf(
        {Ran("U-E", 500, 900), Ran("V-E", 500, 400), Ran("W-E", 500, 1000), Ran("U-V", 500, 50)},
        Motor(), 20, {});
    ASSERT_TRUE(result.phases);
    EXPECT_EQ(result.phases->lowest->point, "V-E") << "U-V is between phases, not to earth";
    EXPECT_EQ(result.phases->highest->point, "W-E");
    EXPECT_DOUBLE_EQ(*result.phases->ratio, 2.5);
    EXPECT_TRUE(result.phases->flagged);
    EXPECT_FALSE(
        ResultOf({Ran("U-E", 500, 900), Ran("V-E", 500, 400)}, Motor(), 20, {.phaseRatio = 3})
            .Flagged());
}

// Against the minimum of 5 MΩ for this motor, 900 passes and 3 fails, and one failing point is
// enough to fail the whole test.
TEST(ProcedureResult, EachPointIsJudgedAndTheTestTakesTheWorst) {
    const ProcedureResult result =
        ResultOf({Ran("U-E", 500, 900), Ran("V-E", 500, 3)}, Motor(), 20, {});
    // The figures are optional, so both must be present before the lines below dereference them.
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

// Fail outranks NotAssessed, which outranks Pass, so a point that could not be judged keeps the
// test from passing. An empty list gives NotAssessed, so a test in which no point ran does not
// count as passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorstVerdictOf,
    ::testing::Values(
        WorstCase{"AllPass", {Verdict::Pass, Verdict::Pass}, Verdict::Pass},
        WorstCase{"OneFails", {Verdict::Pass, Verdict::Fail, Verdict::NotAssessed}, Verdict::Fail},
        WorstCase{"OneNotAssessed", {Verdict::Pass, Verdict::NotAssessed}, Verdict::NotAssessed},
        WorstCase{"NoPointRan", {}, Verdict::NotAssessed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
