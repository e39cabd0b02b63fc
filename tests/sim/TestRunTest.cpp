/*
 * Drives a simulated insulation tester through whole runs by sending it text commands and checking
 * its replies. A run goes from START through an optional delay, a measuring phase and a one-second
 * discharge back to stopped, and the tests check state, voltage, readings and timers on both sides
 * of these borders. Time is an argument of the calls to Handle, so a run of 5000 seconds takes no
 * waiting and a test can ask about an earlier second after a later one. Settings such as MTIMER
 * and DTIMER stay in force from one run to the next on the same instrument.
 */
#include "sim/Instrument.h"
#include "sim/NumberText.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace sim {
namespace {

// The cast drops any fraction of a millisecond instead of rounding it; 12.5 seconds becomes 12500
// ms.
Millis AtSeconds(double seconds) {
    return Millis(static_cast<Millis::rep>(seconds * 1000));
}

class TestRunTimeline : public ::testing::Test {
protected:
    // A missing reply becomes a visible text, so a comparison fails with a readable message
    // instead of an exception.
    std::string Ask(const char* query, double seconds) {
        return instrument.Handle(query, AtSeconds(seconds)).value_or("(no reply)");
    }
    // Commands must be answered with silence; any reply fails the expectation, with the command
    // named, but the test goes on.
    void Send(const char* command, double seconds) {
        EXPECT_EQ(instrument.Handle(command, AtSeconds(seconds)), std::nullopt) << command;
    }
    double Ohms(double seconds) { return ParseNumber(Ask(":RRESULT?", seconds)).value(); }
    // Checks only how the replies are written, not their values: "1000.0" just fits the six
    // characters allowed, and "0.000E+00" is a valid form for no reading.
    void ExpectReplyForms(double seconds) {
        const std::string volts = Ask(":VMONITOR?", seconds);
        EXPECT_TRUE(std::regex_match(volts, std::regex(R"(\d+\.\d)"))) << volts;
        EXPECT_LE(volts.size(), 6u) << volts;
        const std::string ohms = Ask(":RRESULT?", seconds);
        EXPECT_TRUE(std::regex_match(ohms, std::regex(R"(\d\.\d{3}E[+-]\d{2})"))) << ohms;
        EXPECT_TRUE(std::regex_match(Ask(":STATE?", seconds), std::regex(R"(\d)")));
    }

    // Must stay declared before the instrument, which is constructed from it in member order.
    SimConfig config;
    Instrument instrument{config};
};

// Insulation that gives way at higher voltages: each test climbs towards the resistance given
// for its voltage; a voltage not given sees sound insulation.
TEST(ResistanceByVoltage, EachTestClimbsTowardsTheResistanceOfItsVoltage) {
    SimConfig config;
    config.insulation.byVolts = {{500, 2e9}, {1000, 2e8}};
    Instrument instrument{config};
    // Runs one test from its START and takes the reading at its last second. With 61 s of
    // measuring and 1 s of discharge it is over 62 s after its start, so starts 100 s apart find
    // the instrument idle; a START during a run would be ignored.
    const auto rAtOneMinute = [&](const char* voltage, double start) {
        for (const char* command : {voltage, ":MTIMER 61", ":DTIMER 0", ":START"})
            instrument.Handle(command, AtSeconds(start));
        return ParseNumber(instrument.Handle(":RRESULT?", AtSeconds(start + 61)).value()).value();
    };
    const double at500 = rAtOneMinute(":VOLTAGE 500", 0);
    const double at1000 = rAtOneMinute(":VOLTAGE 1000", 100);
    const double at250 = rAtOneMinute(":VOLTAGE 250", 200);
    // The climb has the same shape for both voltages, so the readings keep the ratio of their
    // targets: 2e8 / 2e9 = 0.1.
    EXPECT_NEAR(at1000 / at500, 0.1, 0.001);
    // 250 V has no entry and falls back to the default resistance; a ratio of 5 to the 2e9 target
    // puts that at about 1e10.
    EXPECT_NEAR(at250 / at500, 5, 0.01);
    // After 61 seconds the reading is still climbing and has not reached its target.
    EXPECT_LT(at500, 2e9);
}

// Another phase connected between tests: the n-th test climbs towards the resistance given for
// it, whatever its voltage; tests not named keep to their voltage's.
TEST(ResistanceByTest, TheNthTestClimbsTowardsItsOwnResistance) {
    SimConfig config;
    config.insulation.byVolts = {{500, 2e9}};
    // The first number counts the runs of this instrument from 1, so only the second START gets
    // 5e8, and the ratio below is 5e8 / 2e9 = 0.25.
    config.insulation.byTest = {{2, 5e8}};
    Instrument instrument{config};
    const auto rAtOneMinute = [&](double start) {
        for (const char* command : {":VOLTAGE 500", ":MTIMER 61", ":DTIMER 0", ":START"})
            instrument.Handle(command, AtSeconds(start));
        return ParseNumber(instrument.Handle(":RRESULT?", AtSeconds(start + 61)).value()).value();
    };
    const double first = rAtOneMinute(0);
    const double second = rAtOneMinute(100);
    const double third = rAtOneMinute(200);
    EXPECT_NEAR(second / first, 0.25, 0.001);
    EXPECT_DOUBLE_EQ(third, first);
}

// A breakdown: from its second on, each reading is a thousandth of what it would have been.
TEST(Breakdown, TheResistanceFallsToAThousandthAndStaysThere) {
    SimConfig config;
    config.insulation.breakdownAfterSeconds = 5;
    Instrument instrument{config};
    for (const char* command : {":MTIMER 60", ":DTIMER 0", ":START"})
        instrument.Handle(command, AtSeconds(0));
    const auto reading = [&](double t) {
        return ParseNumber(instrument.Handle(":RRESULT?", AtSeconds(t)).value()).value();
    };
    const double before = reading(4.9);
    const double after = reading(5.0);
    // The limit is a little above a thousandth to leave room for the normal rise between 4.9 and
    // 5.0 seconds.
    EXPECT_LT(after, before * 0.0011);
    EXPECT_LT(reading(30), before * 0.01);
}

// With START at 10, a delay of 2 and a measure time of 5, measuring runs from 12 to 17 and the
// discharge from 17 to 18.
TEST_F(TestRunTimeline, DelayTestDischargeStop) {
    Send(":DTIMER 2", 0);
    Send(":MTIMER 5", 0);
    Send(":VOLTAGE 1000", 0);
    Send(":START", 10);

    // Delay: testing, output still off, nothing measured yet.
    for (const double t : {10.0, 11.0, 11.99}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Ask(":STATE?", t), "1");
        EXPECT_EQ(Ask(":VMONITOR?", t), "0.0");
        EXPECT_EQ(Ask(":RRESULT?", t), "0.000E+00");
    }
    // Test: the voltage ramps up in a second and holds.
    EXPECT_EQ(Ask(":STATE?", 12.5), "1");
    // Half a second into the one-second ramp gives half of 1000 V.
    EXPECT_EQ(Ask(":VMONITOR?", 12.5), "500.0");
    EXPECT_EQ(Ask(":VMONITOR?", 13), "1000.0");
    EXPECT_EQ(Ask(":VMONITOR?", 16.9), "1000.0");
    // Discharge after MTIMER seconds of test: the voltage falls to nothing within a second.
    EXPECT_EQ(Ask(":STATE?", 17), "2");
    EXPECT_EQ(Ask(":VMONITOR?", 17), "1000.0");
    EXPECT_EQ(Ask(":VMONITOR?", 17.5), "500.0");
    EXPECT_EQ(Ask(":STATE?", 17.99), "2");
    // Stopped: no voltage, the last reading held.
    EXPECT_EQ(Ask(":STATE?", 18), "0");
    EXPECT_EQ(Ask(":VMONITOR?", 18), "0.0");
    EXPECT_EQ(Ohms(100), Ohms(17));
    // One time or more from each phase: delay, start of measuring, ramp, steady voltage, discharge
    // and stopped.
    for (const double t : {10.0, 12.0, 12.5, 15.0, 17.5, 30.0})
        ExpectReplyForms(t);
}

TEST_F(TestRunTimeline, ResistanceRisesWhileUnderTest) {
    Send(":START", 0);
    double previous = 0;
    for (double t = 0; t <= 60; t += 5) {
        SCOPED_TRACE(t);
        const double ohms = Ohms(t);
        // The first pass compares with 0, so with the default settings a reading must exist at the
        // very moment of START.
        EXPECT_GT(ohms, previous);
        previous = ohms;
    }
    EXPECT_GT(previous, 1e9); // sound insulation: gigaohms
}

TEST_F(TestRunTimeline, DarAndPiComeOutAsForSoundInsulation) {
    // A measure time of 0 sets no end, which lets the run reach the 600 seconds that PI needs.
    Send(":MTIMER 0", 0);
    Send(":START", 0);
    // The ratio reads zero until its later reading exists: 60 seconds for DAR, 600 for PI.
    EXPECT_EQ(Ask(":DAR?", 59), "0.00");
    const double dar = ParseNumber(Ask(":DAR?", 60)).value();
    EXPECT_GE(dar, 1.25);
    EXPECT_LE(dar, 1.6);
    EXPECT_EQ(Ask(":PI?", 599), "0.00");
    const double pi = ParseNumber(Ask(":PI?", 600)).value();
    EXPECT_GE(pi, 2.0);
    EXPECT_LE(pi, 4.0);
    // The ratios are those of the readings themselves.
    EXPECT_NEAR(dar, Ohms(60) / Ohms(30), 0.01);
}

TEST_F(TestRunTimeline, ZeroMeasureTimeRunsUntilStop) {
    Send(":MTIMER 0", 0);
    Send(":START", 0);
    EXPECT_EQ(Ask(":STATE?", 5000), "1");
    Send(":STOP", 5000);
    EXPECT_EQ(Ask(":STATE?", 5000), "2");
    EXPECT_EQ(Ask(":STATE?", 5001), "0");
}

// The operator's STOP at the front panel, as --stop-key-after plays it: every test ends that many
// run seconds after its START, whatever its measure time, and discharges as after :STOP.
TEST(StopKey, EndsEveryTestThatLongAfterItsStart) {
    SimConfig config;
    config.stopKeyAfterSeconds = 4;
    Instrument instrument{config};
    const auto ask = [&](const char* query, double seconds) {
        return instrument.Handle(query, AtSeconds(seconds)).value_or("(no reply)");
    };
    // The second round shows that the key is counted from each START and is not used up by the
    // first test.
    for (const double start : {0.0, 100.0}) {
        SCOPED_TRACE(start);
        for (const char* command : {":MTIMER 0", ":DTIMER 0", ":START"})
            instrument.Handle(command, AtSeconds(start));
        EXPECT_EQ(ask(":STATE?", start + 3.9), "1");
        EXPECT_EQ(ask(":STATE?", start + 4), "2");
        // The measure timer stands still at 4.0 during the discharge.
        EXPECT_EQ(ask(":MMONITOR?", start + 4.5), "4.0");
        EXPECT_EQ(ask(":STATE?", start + 5), "0");
    }
    instrument.Handle(":MTIMER 2", AtSeconds(200));
    instrument.Handle(":START", AtSeconds(200));
    EXPECT_EQ(ask(":STATE?", 202), "2") << "a shorter measure time ends the test first";
}

// An object that loads the output: the voltage ramps up to its share of the set voltage only.
TEST(OutputShare, TheOutputReachesItsShareOfTheSetVoltage) {
    SimConfig config;
    config.insulation.outputShare = 0.8;
    Instrument instrument{config};
    for (const char* command : {":VOLTAGE 500", ":MTIMER 10", ":DTIMER 0", ":START"})
        instrument.Handle(command, AtSeconds(0));
    // Halfway up the ramp the output is half of its share: 500 x 0.8 x 0.5 = 200.
    EXPECT_EQ(instrument.Handle(":VMONITOR?", AtSeconds(0.5)), "200.0");
    EXPECT_EQ(instrument.Handle(":VMONITOR?", AtSeconds(5)), "400.0");
}

TEST_F(TestRunTimeline, StopDuringTheDelayDischargesWithoutAReading) {
    Send(":DTIMER 10", 0);
    Send(":START", 0);
    Send(":STOP", 3);
    // The discharge still takes its full second, to 4, although the output was never switched on.
    EXPECT_EQ(Ask(":STATE?", 3), "2");
    EXPECT_EQ(Ask(":VMONITOR?", 3.5), "0.0");
    EXPECT_EQ(Ask(":STATE?", 4), "0");
    EXPECT_EQ(Ask(":RRESULT?", 20), "0.000E+00");
}

TEST_F(TestRunTimeline, StartWhileRunningIsIgnored) {
    Send(":MTIMER 5", 0);
    Send(":START", 0);
    // Had this START begun a new run, measuring would last until 9 instead of ending at 5.
    Send(":START", 4);
    EXPECT_EQ(Ask(":STATE?", 5), "2");
    EXPECT_EQ(Ask(":STATE?", 6), "0");
}

TEST_F(TestRunTimeline, StopWhenIdleChangesNothing) {
    Send(":STOP", 0);
    EXPECT_EQ(Ask(":STATE?", 0), "0");
    EXPECT_EQ(Ask(":VMONITOR?", 0), "0.0");
}

TEST_F(TestRunTimeline, NextRunShowsThePreviousReadingUntilItsTestBegins) {
    Send(":MTIMER 5", 0);
    Send(":START", 0);
    const std::string held = Ask(":RRESULT?", 10);
    Send(":DTIMER 3", 10);
    Send(":START", 10);
    EXPECT_EQ(Ask(":STATE?", 10), "1");
    // The new run's delay lasts from 10 to 13, and until then the old reading stays.
    EXPECT_EQ(Ask(":RRESULT?", 12), held);
    EXPECT_NE(Ask(":RRESULT?", 13), held);
}

TEST_F(TestRunTimeline, ClearForgetsReadingsOnlyWhenIdle) {
    Send(":MTIMER 5", 0);
    Send(":START", 0);
    // At 2 seconds the test is still running, so this clear has no effect; the one at 10 comes
    // after the discharge.
    Send(":CLEAR", 2);
    EXPECT_NE(Ask(":RRESULT?", 2), "0.000E+00");
    Send(":CLEAR", 10);
    EXPECT_EQ(Ask(":RRESULT?", 10), "0.000E+00");
}

TEST_F(TestRunTimeline, MonitorsFollowDelayAndTest) {
    Send(":DTIMER 2", 0);
    Send(":START", 0);
    EXPECT_EQ(Ask(":DMONITOR?", 1.5), "1.50");
    EXPECT_EQ(Ask(":MMONITOR?", 1.5), "0.0");
    // The delay timer stops at its set 2 seconds, and the measure timer counts from there: 5 - 2 =
    // 3.
    EXPECT_EQ(Ask(":DMONITOR?", 5), "2.00");
    EXPECT_EQ(Ask(":MMONITOR?", 5), "3.0");
}

TEST_F(TestRunTimeline, JudgementComparesTheReadingWithTheLimits) {
    Send(":MTIMER 1", 0);
    Send(":START", 0);
    // After one second the insulation reads about 2 GΩ.
    const struct {
        // A limit of 0.0 is switched off; taken literally, an upper limit of 0 would fail the 2 GΩ
        // reading in the first case.
        const char* upper;
        const char* lower;
        const char* judgement;
    } cases[] = {
        {":UPPER 0.0", ":LOWER 10.000E+06", "PASS"},
        {":UPPER 0.0", ":LOWER 5000.000E+06", "FAIL"},
        {":UPPER 1000.000E+06", ":LOWER 0.0", "FAIL"},
        {":UPPER 5000.000E+06", ":LOWER 1000.000E+06", "PASS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upper + std::string(" ") + c.lower);
        // The limits change after the run has ended, so the held reading is judged against those
        // in force when asked.
        Send(c.upper, 5);
        Send(c.lower, 5);
        EXPECT_EQ(Ask(":JUDGE?", 5), c.judgement);
    }
}

TEST(TestRunSpeed, FasterSpeedShortensTheRunOnTheClock) {
    SimConfig config;
    config.speed = 10;
    Instrument instrument{config};
    instrument.Handle(":MTIMER 5", Millis(0));
    instrument.Handle(":START", Millis(0));
    // At ten times the speed, 5 s of measuring takes 500 ms of clock time and the 1 s discharge
    // 100 ms, ending at 600.
    EXPECT_EQ(instrument.Handle(":STATE?", Millis(499)), "1");
    EXPECT_EQ(instrument.Handle(":STATE?", Millis(500)), "2");
    EXPECT_EQ(instrument.Handle(":STATE?", Millis(600)), "0");
}

} // namespace
} // namespace sim
