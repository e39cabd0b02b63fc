// The rules between the steps of a procedure: what ends it, and when a higher voltage is barred.
#include "engine/ProcedureRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default of 60 seconds lets the voltage tests leave the time out. An empty volts stands for a
// voltage that is asked for, which the rules have to treat as unknown.
ProcedureStep Step(std::optional<int> volts, std::optional<int> durationSeconds = 60) {
    ProcedureStep step;
    step.point = "winding";
    step.volts = volts;
    step.durationSeconds = durationSeconds;
    return step;
}

struct EndingCase {
    const char* name;
    std::optional<int> duration;
    StepRun run;
    std::optional<double> lowerLimit;
    StepEnding ending;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class StepEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(StepEndings, FollowTheRun) {
    const EndingCase& c = GetParam();
    EXPECT_EQ(EndingOf(Step(500, c.duration), c.run, c.lowerLimit), c.ending);
}

// The numbers mark the edges of the rules. After 1e9 and 2e9 a reading of 1.9e8 is a breakdown,
// since a tenth of 2e9 is 2e8, although it is still above a tenth of the first reading. Exactly a
// tenth, 1e8 after 1e9, is none. A breakdown after 12 of 60 seconds is reported as such and not as
// an early end. A run of 59.2 seconds completes a step of 60, and a reading equal to the lower
// limit passes.
INSTANTIATE_TEST_SUITE_P(
    Runs, StepEndings,
    testing::Values(
        EndingCase{
            "RanItsTime", 60, {60, false, {1e9, 1.1e9}}, std::nullopt, StepEnding::Completed},
        EndingCase{"StoppedByTheProgramAtItsTime",
                   600,
                   {600, true, {1e9}},
                   std::nullopt,
                   StepEnding::Completed},
        EndingCase{
            "LastSecondStillCounts", 60, {59.2, false, {1e9}}, std::nullopt, StepEnding::Completed},
        EndingCase{
            "InstrumentStoppedEarly", 60, {30, false, {1e9}}, std::nullopt, StepEnding::EndedEarly},
        EndingCase{"InstrumentTimedWithoutADuration",
                   std::nullopt,
                   {5, false, {1e9}},
                   std::nullopt,
                   StepEnding::Completed},
        EndingCase{"FellBelowATenth",
                   60,
                   {60, false, {1e9, 2e9, 1.9e8}},
                   std::nullopt,
                   StepEnding::Breakdown},
        EndingCase{"FellToExactlyATenth",
                   60,
                   {60, false, {1e9, 1e8}},
                   std::nullopt,
                   StepEnding::Completed},
        EndingCase{"BreakdownOutranksTheEarlyEnd",
                   60,
                   {12, false, {1e9, 1e6}},
                   std::nullopt,
                   StepEnding::Breakdown},
        EndingCase{
            "BelowTheLowerLimit", 60, {60, false, {5e6, 4e6}}, 5e6, StepEnding::BelowLowerLimit},
        EndingCase{"AtTheLowerLimit", 60, {60, false, {5e6}}, 5e6, StepEnding::Completed},
        EndingCase{"NoReadingAndNoLimit", 60, {60, true, {}}, std::nullopt, StepEnding::Completed}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(MayGoOn, AnEarlyEndOrABreakdownEndsTheProcedure) {
    // The next step goes down to 250 V, so only the ending can be the reason for the refusal.
    for (const StepEnding ending : {StepEnding::EndedEarly, StepEnding::Breakdown})
        EXPECT_FALSE(MayGoOn(ending, Step(500), Step(250)));
    EXPECT_TRUE(MayGoOn(StepEnding::Completed, Step(500), Step(1000)));
}

TEST(MayGoOn, BelowTheLowerLimitNeverLeadsToAHigherVoltage) {
    const StepEnding below = StepEnding::BelowLowerLimit;
    EXPECT_FALSE(MayGoOn(below, Step(500), Step(1000)));
    EXPECT_TRUE(MayGoOn(below, Step(500), Step(500)));
    EXPECT_TRUE(MayGoOn(below, Step(500), Step(250)));
    EXPECT_FALSE(MayGoOn(below, Step(500), Step(std::nullopt))) << "an asked voltage may be higher";
    // With the voltage just used unknown, even 250 V can't be shown to be no higher, so the answer
    // is no.
    EXPECT_FALSE(MayGoOn(below, Step(std::nullopt), Step(250)));
}

} // namespace
