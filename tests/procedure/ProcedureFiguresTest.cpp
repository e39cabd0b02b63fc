// The figures of a step-voltage test and the comparison of a machine's phases.
#include "history/ProcedureFigures.h"

#include <gtest/gtest.h>

namespace {

constexpr double kM = 1e6;

// Each step is compared with the one before it: 4000 to 3000 is -25 %, 3000 to 2990 about -0.3 %,
// and 2990 to 2000 is -990/2990, or -33.11 %. Only the last is beyond the share of 0.25. The
// overall change takes the two ends, 4000 to 2000, which is -50 %.
TEST(StepVoltageFigures, FlagsAFallOfMoreThanTheShareAtAHigherVoltage) {
    const StepVoltageFigures figures = StepVoltageFiguresOf(
        {{125, 4000 * kM}, {250, 3000 * kM}, {500, 2990 * kM}, {1000, 2000 * kM}}, 0.25);
    ASSERT_EQ(figures.steps.size(), 4u);
    // The first step has none before it to be compared with.
    EXPECT_FALSE(figures.steps[0].changePercent);
    EXPECT_DOUBLE_EQ(*figures.steps[1].changePercent, -25.0);
    EXPECT_FALSE(figures.steps[1].flagged) << "exactly the share is not more than it";
    EXPECT_FALSE(figures.steps[2].flagged);
    EXPECT_NEAR(*figures.steps[3].changePercent, -33.11, 0.01);
    EXPECT_TRUE(figures.steps[3].flagged);
    EXPECT_TRUE(figures.flagged);
    EXPECT_DOUBLE_EQ(*figures.lowestToHighestPercent, -50.0);
}

TEST(StepVoltageFigures, SoundInsulationRisingOrSteadyIsNotFlagged) {
    const StepVoltageFigures figures =
        StepVoltageFiguresOf({{125, 5000 * kM}, {250, 5100 * kM}, {500, 4900 * kM}}, 0.25);
    EXPECT_FALSE(figures.flagged);
    EXPECT_DOUBLE_EQ(*figures.lowestToHighestPercent, -2.0);
}

TEST(StepVoltageFigures, AMissingReadingLeavesItsChangesUnknownAndUnflagged) {
    const StepVoltageFigures figures =
        StepVoltageFiguresOf({{125, 5000 * kM}, {250, std::nullopt}, {500, 100 * kM}}, 0.25);
    EXPECT_FALSE(figures.steps[1].changePercent);
    // The step at 500 V is not compared with the one at 125 V across the gap; its change stays
    // unknown.
    EXPECT_FALSE(figures.steps[2].changePercent);
    EXPECT_FALSE(figures.flagged);
    // The overall change needs only the two end readings, 5000 and 100. Even a fall of 98 % there
    // does not set the flag, which follows the changes from step to step.
    EXPECT_DOUBLE_EQ(*figures.lowestToHighestPercent, -98.0);
    EXPECT_FALSE(StepVoltageFiguresOf({{500, kM}}, 0.25).lowestToHighestPercent);
}

// U-V has the lowest reading of all but is not to earth, so it takes no part. The ratio is highest
// to lowest, 2000/900 = 2.222.
TEST(ComparePhases, TakesThePhaseToEarthPointsAndFlagsARatioAboveTheLimit) {
    const PhaseComparison flagged = ComparePhases(
        {{"U-E", 900 * kM}, {"V-E", 2000 * kM}, {"W-E", 1900 * kM}, {"U-V", 100 * kM}}, 2.0);
    ASSERT_TRUE(flagged.ratio);
    EXPECT_EQ(flagged.lowest->point, "U-E");
    EXPECT_EQ(flagged.highest->point, "V-E");
    EXPECT_NEAR(*flagged.ratio, 2.222, 0.001);
    EXPECT_TRUE(flagged.flagged);

    const PhaseComparison atLimit = ComparePhases({{"U-E", 1000 * kM}, {"V-E", 2000 * kM}}, 2.0);
    EXPECT_DOUBLE_EQ(*atLimit.ratio, 2.0);
    EXPECT_FALSE(atLimit.flagged) << "exactly the limit is not above it";
}

// A point between phases and a point without a reading both fail to count as the second one, so no
// ratio is given.
TEST(ComparePhases, NeedsTwoPhaseToEarthReadings) {
    EXPECT_FALSE(ComparePhases({{"U-E", 1000 * kM}, {"U-V", 10 * kM}}, 2.0).ratio);
    EXPECT_FALSE(ComparePhases({{"U-E", 1000 * kM}, {"V-E", std::nullopt}}, 2.0).ratio);
    EXPECT_FALSE(ComparePhases({}, 2.0).ratio);
    // The ending alone is not enough; a name must stand before it.
    EXPECT_FALSE(IsToEarth("-E"));
    EXPECT_TRUE(IsToEarth("HV-E"));
    EXPECT_FALSE(IsToEarth("HV-LV"));
}

} // namespace
