// The rules between the steps of a procedure: what ends it, and when a higher voltage is barred.
// Each rule is a table of runs, the runs that lack a fact it needs among them.
#include "engine/ProcedureRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The voltage that the runs and records below take unless a case says otherwise.
constexpr int kVolts = 500;

// A step without `volts` is one whose voltage is not fixed in the procedure, which the cases for
// going on call an asked voltage.
ProcedureStep Step(std::optional<int> volts) {
    ProcedureStep step;
    step.point = "winding";
    step.volts = volts;
    step.durationSeconds = 60;
    return step;
}

// A record taken `seconds` into the run, with its reading and monitored voltage.
RunRecord Record(double seconds, std::optional<double> ohms, std::optional<double> volts = kVolts) {
    RunRecord record;
    record.seconds = seconds;
    record.ohms = ohms;
    record.volts = volts;
    // The gap follows from the reading, so a record without ohms is marked unreadable and the two
    // fields cannot contradict each other.
    record.gap = ohms ? RecordGap::None : RecordGap::Unreadable;
    return record;
}

// Readings one second apart from 1 s on, each with the step's voltage.
std::vector<RunRecord> Readings(std::initializer_list<double> ohms) {
    std::vector<RunRecord> records;
    // The time comes from the size before the record is added, so the first reading falls at 1 s,
    // the second at 2 s and so on.
    for (const double reading : ohms)
        records.push_back(Record(static_cast<double>(records.size() + 1), reading));
    return records;
}

// A 60 s step at 500 V that the instrument timed, without delay or lower limit.
StepRun RunOf(std::vector<RunRecord> records) {
    StepRun run;
    run.volts = kVolts;
    run.plannedSeconds = 60;
    run.delaySeconds = 0;
    // The tested time is set apart from the records: a run with two readings at 1 s and 2 s still
    // counts as having lasted its 60 s. Cases about the time change this field and leave the
    // readings alone.
    run.testedSeconds = 60;
    run.records = std::move(records);
    return run;
}

// Turns the `name` field of a case into the test's name, for each of the case types here. The
// names must therefore be unique within a table and made of letters and digits, as GoogleTest
// requires.
template <class Case> std::string NameOf(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// One run and what a single rule must say of it. Unknown is a judgement of its own, for a run that
// lacks a fact the rule needs, and must not be mistaken for Passed or Failed.
struct RuleCase {
    const char* name;
    StepRun run;
    Judgement judgement;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

// Changes a copy of the run, so shared readings such as kSound stay as they were. `change` is a
// plain function pointer, so the lambdas passed in cannot capture anything.
StepRun With(StepRun run, void (*change)(StepRun&)) {
    change(run);
    return run;
}

class Breakdown : public testing::TestWithParam<RuleCase> {};

TEST_P(Breakdown, Judged) {
    EXPECT_EQ(BreakdownRule(GetParam().run), GetParam().judgement);
}

// In the second case the tenth is taken of 2e9, not of the first reading: 1.9e8 is below 2e8
// though still above 1e8. Exactly a tenth, 1e8 after 1e9, does not count as a breakdown. The rule
// needs two readings to compare, and unreadable records neither count as readings nor hide a fall:
// 1e9 and 1e6 with a gap between them still fail.
INSTANTIATE_TEST_SUITE_P(
    Runs, Breakdown,
    testing::Values(
        RuleCase{"Rising", RunOf(Readings({1e9, 1.1e9})), Judgement::Passed},
        RuleCase{"FellBelowATenth", RunOf(Readings({1e9, 2e9, 1.9e8})), Judgement::Failed},
        RuleCase{"FellToExactlyATenth", RunOf(Readings({1e9, 1e8})), Judgement::Passed},
        RuleCase{"NoRecordAtAll", RunOf({}), Judgement::Unknown},
        RuleCase{"OneReading", RunOf(Readings({1e9})), Judgement::Unknown},
        RuleCase{"OnlyUnreadableRecords",
                 RunOf({Record(1, std::nullopt), Record(2, std::nullopt), Record(3, std::nullopt)}),
                 Judgement::Unknown},
        RuleCase{"OneReadingAmongUnreadableOnes",
                 RunOf({Record(1, std::nullopt), Record(2, 1e9), Record(3, std::nullopt)}),
                 Judgement::Unknown},
        RuleCase{"AFallAcrossAnUnreadableRecord",
                 RunOf({Record(1, 1e9), Record(2, std::nullopt), Record(3, 1e6)}),
                 Judgement::Failed}),
    NameOf<RuleCase>);

class EarlyEnd : public testing::TestWithParam<RuleCase> {};

TEST_P(EarlyEnd, Judged) {
    EXPECT_EQ(EarlyEndRule(GetParam().run), GetParam().judgement);
}

// Two rising readings that give no ground for a breakdown, so in the cases that use them the
// outcome depends on the times or the limit.
const std::vector<RunRecord> kSound = Readings({1e9, 1.1e9});

// The run is due to end at the delay plus the planned time. With 60 s planned, 59.2 s passes as
// the last second under way, while 30 s fails. If either the planned time or the delay is absent,
// that end cannot be worked out and the judgement is Unknown.
INSTANTIATE_TEST_SUITE_P(
    Runs, EarlyEnd,
    testing::Values(RuleCase{"RanItsTime", RunOf(kSound), Judgement::Passed},
                    RuleCase{"LastSecondStillCounts",
                             With(RunOf(kSound), [](StepRun& r) { r.testedSeconds = 59.2; }),
                             Judgement::Passed},
                    RuleCase{"InstrumentStoppedEarly",
                             With(RunOf(kSound), [](StepRun& r) { r.testedSeconds = 30; }),
                             Judgement::Failed},
                    RuleCase{"StoppedByTheProgram",
                             With(RunOf(kSound),
                                  [](StepRun& r) {
                                      // The same 30 s as in the case before, so the flag on the
                                      // next line alone turns the failure into a pass: a stop that
                                      // the program itself ordered is no early end.
                                      r.testedSeconds = 30;
                                      r.stoppedByProgram = true;
                                  }),
                             Judgement::Passed},
                    RuleCase{"StoppedAtTheFrontPanel4sIntoTheMeasureTimeReadBack",
                             With(RunOf(kSound),
                                  [](StepRun& r) {
                                      // The planned time here is 600 s, so 4 s of testing is far
                                      // short of it although the readings themselves are sound.
                                      r.plannedSeconds = 600;
                                      r.testedSeconds = 4;
                                  }),
                             Judgement::Failed},
                    RuleCase{"StoppedBeforeTheEndOfTheTimeAfterTheDelay",
                             With(RunOf(kSound),
                                  [](StepRun& r) {
                                      // The end is due at 10 + 60 = 70 s, so 62 s is too short
                                      // although it exceeds the measure time alone.
                                      r.delaySeconds = 10;
                                      r.testedSeconds = 62;
                                  }),
                             Judgement::Failed},
                    RuleCase{"RanTheDelayAndItsTime",
                             With(RunOf(kSound),
                                  [](StepRun& r) {
                                      // With the same delay, 70 s reaches the due end exactly.
                                      r.delaySeconds = 10;
                                      r.testedSeconds = 70;
                                  }),
                             Judgement::Passed},
                    RuleCase{"PlannedEndNotKnown",
                             With(RunOf(kSound), [](StepRun& r) { r.plannedSeconds.reset(); }),
                             Judgement::Unknown},
                    RuleCase{"DelayTimeNotKnown",
                             With(RunOf(kSound), [](StepRun& r) { r.delaySeconds.reset(); }),
                             Judgement::Unknown}),
    NameOf<RuleCase>);

class Voltage : public testing::TestWithParam<RuleCase> {};

TEST_P(Voltage, Judged) {
    EXPECT_EQ(VoltageRule(GetParam().run), GetParam().judgement);
}

// Records every second to 8 s: the first `off` of them at `early` volts, the rest at 500 V.
std::vector<RunRecord> Monitored(std::optional<double> early, int off,
                                 std::optional<double> late = kVolts) {
    std::vector<RunRecord> records;
    // The resistance stays at 1e9 throughout, so the monitored voltage is what varies from case to
    // case. With `off` at 0, `late` applies to the whole run.
    for (int second = 1; second <= 8; ++second)
        records.push_back(Record(second, 1e9, second <= off ? early : late));
    return records;
}

// Without a delay the voltage is due from 5 s on: low records up to 4 s pass, one at 5 s fails. A
// delay of 2 s moves that to 7 s, so six records at 0 V pass. The tolerance is a tenth of 500 V,
// so 451 V passes and 449 V fails, and too high a voltage fails as well. A finished run too short
// to reach the due time is judged on its last record; one still going on passes until a record
// falls past the due time. Without a known delay, no record is excused.
INSTANTIATE_TEST_SUITE_P(
    Runs, Voltage,
    testing::Values(
        RuleCase{"HeldThroughout", RunOf(Monitored(kVolts, 0)), Judgement::Passed},
        RuleCase{"RampedUpBeforeTheDueTime", RunOf(Monitored(100, 4)), Judgement::Passed},
        RuleCase{"StillLowAtTheDueTime", RunOf(Monitored(100, 5)), Judgement::Failed},
        RuleCase{"WithinTheTolerance", RunOf(Monitored(kVolts, 0, 451)), Judgement::Passed},
        RuleCase{"JustOutsideTheTolerance", RunOf(Monitored(kVolts, 0, 449)), Judgement::Failed},
        RuleCase{"AboveTheStepsVoltage", RunOf(Monitored(kVolts, 0, 1000)), Judgement::Failed},
        RuleCase{"TheDelayTimePutsTheDueTimeLater",
                 With(RunOf(Monitored(0, 6)), [](StepRun& r) { r.delaySeconds = 2; }),
                 Judgement::Passed},
        RuleCase{"DelayTimeNotKnownJudgesEveryRecord",
                 With(RunOf(Monitored(100, 2)), [](StepRun& r) { r.delaySeconds.reset(); }),
                 Judgement::Failed},
        RuleCase{"NoVoltageMonitoredPastTheDueTime", RunOf(Monitored(kVolts, 0, std::nullopt)),
                 Judgement::Unknown},
        RuleCase{"NoVoltageBeforeTheDueTimeOnly", RunOf(Monitored(std::nullopt, 4)),
                 Judgement::Passed},
        RuleCase{"NoRecordAtAll", RunOf({}), Judgement::Unknown},
        RuleCase{"ShortRunJudgedOnItsLastRecord",
                 RunOf({Record(1, 1e9, 100), Record(2, 1e9, kVolts)}), Judgement::Passed},
        RuleCase{"ShortRunLowAtItsLastRecord", RunOf({Record(1, 1e9, 100), Record(2, 1e9, 100)}),
                 Judgement::Failed},
        RuleCase{"ShortRunWithoutAVoltageAtItsLastRecord",
                 RunOf({Record(1, 1e9), Record(2, 1e9, std::nullopt)}), Judgement::Unknown},
        RuleCase{"WhileItGoesOnNothingJudgedBeforeTheDueTime",
                 With(RunOf({Record(1, 1e9, 0), Record(2, 1e9, std::nullopt)}),
                      [](StepRun& r) { r.over = false; }),
                 Judgement::Passed},
        RuleCase{
            "WhileItGoesOnARecordPastTheDueTimeWithoutAVoltage",
            With(RunOf(Monitored(kVolts, 0, std::nullopt)), [](StepRun& r) { r.over = false; }),
            Judgement::Unknown}),
    NameOf<RuleCase>);

class LowerLimit : public testing::TestWithParam<RuleCase> {};

TEST_P(LowerLimit, Judged) {
    EXPECT_EQ(LowerLimitRule(GetParam().run), GetParam().judgement);
}

// A run of the usual kind with a lower limit in ohms; std::nullopt means that no limit was set,
// which the rule passes even without a reading.
StepRun Limited(std::vector<RunRecord> records, std::optional<double> limit) {
    StepRun run = RunOf(std::move(records));
    run.lowerLimitOhms = limit;
    return run;
}

// Reaching the limit exactly is enough: 5e6 against 5e6 passes. The last record decides, so an
// earlier 4e6 is forgiven once 6e6 follows. If that last record is unreadable, the rule does not
// fall back on the 6e6 before it but answers Unknown.
INSTANTIATE_TEST_SUITE_P(
    Runs, LowerLimit,
    testing::Values(
        RuleCase{"AboveTheLimit", Limited(Readings({4e6, 6e6}), 5e6), Judgement::Passed},
        RuleCase{"AtTheLimit", Limited(Readings({5e6}), 5e6), Judgement::Passed},
        RuleCase{"BelowTheLimit", Limited(Readings({5e6, 4e6}), 5e6), Judgement::Failed},
        RuleCase{"OnlyTheLastReadingCounts", Limited(Readings({4e6, 6e6}), 5e6), Judgement::Passed},
        RuleCase{"NoLimitSet", Limited(Readings({1, 1}), std::nullopt), Judgement::Passed},
        RuleCase{"NoLimitSetAndNoReading", Limited({}, std::nullopt), Judgement::Passed},
        RuleCase{"LimitSetAndNoRecord", Limited({}, 5e6), Judgement::Unknown},
        RuleCase{"LimitSetAndTheLastRecordUnreadable",
                 Limited({Record(1, 6e6), Record(2, std::nullopt)}, 5e6), Judgement::Unknown}),
    NameOf<RuleCase>);

// A run and the one ending that EndingOf must pick for it, even where several rules object at
// once.
struct EndingCase {
    const char* name;
    StepRun run;
    StepEnding ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class StepEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(StepEndings, FollowTheRules) {
    EXPECT_EQ(EndingOf(GetParam().run), GetParam().ending);
}

// The rules rank as breakdown, early end, voltage, too few readings, lower limit; the first that
// objects names the ending. An early end or a voltage that cannot be judged ends the step like a
// failed one, but a breakdown that cannot be judged shows up later, as TooFewReadings. That is why
// a run without records ends as VoltageNotHeld. Several cases place a record at 6 s: it lies past
// the 5 s at which the voltage is due, so the voltage passes and the later rules get their turn.
INSTANTIATE_TEST_SUITE_P(
    Runs, StepEndings,
    testing::Values(
        EndingCase{"RanItsTime", RunOf(kSound), StepEnding::Completed},
        EndingCase{"InstrumentStoppedEarly",
                   With(RunOf(kSound), [](StepRun& r) { r.testedSeconds = 30; }),
                   StepEnding::EndedEarly},
        EndingCase{"PlannedEndNotKnown",
                   With(RunOf(kSound), [](StepRun& r) { r.plannedSeconds.reset(); }),
                   StepEnding::EndedEarly},
        EndingCase{"FellBelowATenth", RunOf(Readings({1e9, 2e9, 1.9e8})), StepEnding::Breakdown},
        EndingCase{"BreakdownOutranksTheEarlyEnd",
                   With(RunOf(Readings({1e9, 1e6})), [](StepRun& r) { r.testedSeconds = 12; }),
                   StepEnding::Breakdown},
        EndingCase{"EarlyEndOutranksTheVoltage",
                   With(RunOf(Monitored(kVolts, 0, 0)), [](StepRun& r) { r.testedSeconds = 8; }),
                   StepEnding::EndedEarly},
        EndingCase{"VoltageOff", RunOf(Monitored(kVolts, 0, 250)), StepEnding::VoltageNotHeld},
        EndingCase{"NoVoltageMonitored", RunOf(Monitored(kVolts, 0, std::nullopt)),
                   StepEnding::VoltageNotHeld},
        EndingCase{"NoRecordAtAll", RunOf({}), StepEnding::VoltageNotHeld},
        EndingCase{"OneReading", RunOf({Record(1, std::nullopt), Record(6, 1e9)}),
                   StepEnding::TooFewReadings},
        EndingCase{"OnlyUnreadableRecords",
                   RunOf({Record(1, std::nullopt), Record(6, std::nullopt)}),
                   StepEnding::TooFewReadings},
        EndingCase{"TooFewReadingsOutrankTheLowerLimit",
                   Limited({Record(1, std::nullopt), Record(6, 1)}, 5e6),
                   StepEnding::TooFewReadings},
        EndingCase{"BelowTheLowerLimit", Limited(Readings({5e6, 4e6}), 5e6),
                   StepEnding::BelowLowerLimit},
        EndingCase{"LowerLimitNotJudged",
                   Limited({Record(1, 6e6), Record(6, 6e6), Record(7, std::nullopt)}, 5e6),
                   StepEnding::LimitNotJudged},
        EndingCase{"NoLowerLimitSet", Limited(kSound, std::nullopt), StepEnding::Completed}),
    NameOf<EndingCase>);

// An ending, the voltage of the step that had it and that of the next step. Without a value, the
// voltage is one to be asked for and not known beforehand.
struct GoOnCase {
    const char* name;
    StepEnding ending;
    std::optional<int> volts, nextVolts;
    bool goesOn;
};

void PrintTo(const GoOnCase& c, std::ostream* out) {
    *out << c.name;
}

class GoingOn : public testing::TestWithParam<GoOnCase> {};

TEST_P(GoingOn, FollowsTheEnding) {
    const GoOnCase& c = GetParam();
    EXPECT_EQ(MayGoOn(c.ending, Step(c.volts), Step(c.nextVolts)), c.goesOn);
}

// The endings fall into three groups. Completed goes on to a higher voltage. EndedEarly,
// Breakdown, VoltageNotHeld and TooFewReadings stop the procedure even if the next voltage is
// lower. BelowLowerLimit and LimitNotJudged bar a higher voltage only: 500 to 500 or to 250 goes
// on, 500 to 1000 does not. If either voltage is not known, nothing shows that the next is no
// higher, so it is barred too.
INSTANTIATE_TEST_SUITE_P(
    Endings, GoingOn,
    testing::Values(
        GoOnCase{"CompletedToAHigherVoltage", StepEnding::Completed, 500, 1000, true},
        GoOnCase{"EndedEarlyEvenToALowerVoltage", StepEnding::EndedEarly, 500, 250, false},
        GoOnCase{"BreakdownEvenToALowerVoltage", StepEnding::Breakdown, 500, 250, false},
        GoOnCase{"VoltageNotHeldEvenToALowerVoltage", StepEnding::VoltageNotHeld, 500, 250, false},
        GoOnCase{"TooFewReadingsEvenToALowerVoltage", StepEnding::TooFewReadings, 500, 250, false},
        GoOnCase{"TooFewReadingsToAHigherVoltage", StepEnding::TooFewReadings, 250, 1000, false},
        GoOnCase{"BelowTheLimitToAHigherVoltage", StepEnding::BelowLowerLimit, 500, 1000, false},
        GoOnCase{"BelowTheLimitToTheSameVoltage", StepEnding::BelowLowerLimit, 500, 500, true},
        GoOnCase{"BelowTheLimitToALowerVoltage", StepEnding::BelowLowerLimit, 500, 250, true},
        GoOnCase{"BelowTheLimitToAnAskedVoltage", StepEnding::BelowLowerLimit, 500, std::nullopt,
                 false},
        GoOnCase{"BelowTheLimitFromAnAskedVoltage", StepEnding::BelowLowerLimit, std::nullopt, 250,
                 false},
        GoOnCase{"LimitNotJudgedToAHigherVoltage", StepEnding::LimitNotJudged, 500, 1000, false},
        GoOnCase{"LimitNotJudgedToAnAskedVoltage", StepEnding::LimitNotJudged, 500, std::nullopt,
                 false},
        GoOnCase{"LimitNotJudgedToALowerVoltage", StepEnding::LimitNotJudged, 500, 250, true}),
    NameOf<GoOnCase>);

// A step's length and the interval between readings, both in seconds, and whether enough readings
// fit.
struct FitCase {
    const char* name;
    double stepSeconds;
    int interval;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class Fitting : public testing::TestWithParam<FitCase> {};

TEST_P(Fitting, LeavesTheReadingsTheRulesNeed) {
    EXPECT_EQ(ReadingsFit(GetParam().stepSeconds, GetParam().interval), GetParam().fits);
}

// Two whole intervals must fit, since the breakdown rule can judge nothing from a single reading:
// 10 s at every 5 s gives two, 9 s does not. An interval as long as the step leaves one reading
// and a step of no length leaves none.
INSTANTIATE_TEST_SUITE_P(Steps, Fitting,
                         testing::Values(FitCase{"TwoIntervals", 10, 5, true},
                                         FitCase{"JustUnderTwoIntervals", 9, 5, false},
                                         FitCase{"IntervalAsLongAsTheStep", 60, 60, false},
                                         FitCase{"IntervalLongerThanTheStep", 60, 90, false},
                                         FitCase{"TwoSecondsEverySecond", 2, 1, true},
                                         FitCase{"NoMeasureTime", 0, 1, false}),
                         NameOf<FitCase>);

} // namespace
