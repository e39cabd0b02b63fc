#include "sim/Simulator.h"
#include "sim/Insulation.h"
#include "sim/NumberText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace {

constexpr Millis kSimulatorNow{1000};

TEST(Simulator, EachReplyIsTheValueThenCrLf) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":VOLTAGE?\r\n", kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "500\r\n");
    simulator.Receive(":VOLT 1000\r\n:VOLT?\r\n*IDN?\r\n", kSimulatorNow);
    // The set command is silent, so three lines give two replies, joined in order.
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "1000\r\nTELKOR,ST5520,000123,1.00\r\n");
    // Replies are handed out once; a second take at the same time finds nothing.
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "");
}

TEST(Simulator, BareLineEndsAreNotAnswered) {
    Simulator simulator{SimConfig{}};
    simulator.Receive("\r\n\r\n\r\n", kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "");
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
}

TEST(Simulator, CommandSplitAcrossReadsIsAnsweredOnce) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":STA", kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "");
    simulator.Receive("TE?\r", kSimulatorNow);
    simulator.Receive("\n", kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "0\r\n");
}

TEST(Simulator, JunkIsDroppedAndTheNextCommandStillAnswered) {
    Simulator simulator{SimConfig{}};
    std::string junk(200000, 'A');
    for (int n = 0; n < 256; ++n)
        junk.push_back(static_cast<char>(n)); // every byte value, line ends included
    // The twelve bytes are counted out, as the zero bytes would cut the literal short. The query
    // inside shares its line with other bytes and so does not count as one.
    junk += std::string("\x00\xff\x80:VOLT?\x00\r\n", 12);
    simulator.Receive(junk, kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "");
    simulator.Receive("\r\n*IDN?\r\n", kSimulatorNow);
    EXPECT_EQ(simulator.TakeDue(kSimulatorNow), "TELKOR,ST5520,000123,1.00\r\n");
}

TEST(Simulator, ObserverSeesEveryLineBareOnesIncluded) {
    Simulator simulator{SimConfig{}};
    std::vector<std::string> seen;
    // emplace_back copies the text, so seen does not depend on how long the view stays valid.
    simulator.ObserveLines([&seen](std::string_view line) { seen.emplace_back(line); });
    simulator.Receive(":STATE?\r\n\r\n:VOLTAGE 500\r\n", kSimulatorNow);
    EXPECT_EQ(seen, (std::vector<std::string>{":STATE?", "", ":VOLTAGE 500"}));
}

TEST(Simulator, RunEndsOnItsOwnAsTheClockAdvances) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":MTIMER 2\r\n:START\r\n", kSimulatorNow);
    // Two seconds of test from the start, one of discharge, then idle.
    const std::string states[] = {"1", "1", "2", "0"};
    for (int second = 0; second < 4; ++second) {
        SCOPED_TRACE(second);
        const Millis at = kSimulatorNow + Millis(second * 1000);
        simulator.Receive(":STATE?\r\n", at);
        EXPECT_EQ(simulator.TakeDue(at), states[second] + "\r\n");
    }
}

// On the stepped clock only lines received move time on, each by the step, before the line is
// acted on; the caller's time does not count at all.
TEST(Simulator, SteppedClockMovesOnWithEachLineReceivedOnly) {
    SimConfig config;
    config.lineStep = Millis(100);
    Simulator simulator{config};
    std::vector<Millis> seen;
    simulator.ObserveLines(
        [&](std::string_view) { seen.push_back(simulator.TimeAt(kSimulatorNow)); });
    simulator.Receive(":MTIMER 0\r\n:START\r\n", Millis(5));
    // Two lines at 100 ms each, so START was acted on at 200 ms.
    EXPECT_EQ(simulator.TimeAt(Millis(999999)), Millis(200));
    // 299 bare lines and the query: the query is the 300th line after START, 30 s into the test.
    std::string lines;
    for (int n = 0; n < 299; ++n)
        lines += "\r\n";
    simulator.Receive(lines, Millis(7));
    simulator.Receive(":RRESULT?\r\n", Millis(123456789));
    EXPECT_EQ(simulator.TakeDue(Millis(0)), FormatExponent(InsulationOhms(30.0), 3) + "\r\n");
    // 2 + 299 + 1 lines were received. The last came at 302 * 100 = 30200 ms, which is 30 s after
    // START at 200 ms.
    ASSERT_EQ(seen.size(), 302u);
    EXPECT_EQ(seen.front(), Millis(100));
    EXPECT_EQ(seen.back(), Millis(30200));
}

TEST(Simulator, ClockOfTheCallerWithoutAStep) {
    Simulator simulator{SimConfig{}};
    EXPECT_EQ(simulator.TimeAt(Millis(1234)), Millis(1234));
    simulator.Receive(":START\r\n\r\n\r\n", kSimulatorNow);
    EXPECT_EQ(simulator.TimeAt(kSimulatorNow), kSimulatorNow);
}

// The phases told of a test, as the --events file shows them: the commands are given at 1 s
// (the clock of the test), then the simulator is asked at each moment given.
struct PhaseCase {
    const char* name;
    const char* commands;
    // A STOP at this moment, if any.
    std::optional<Millis> stopAt;
    std::vector<std::pair<std::string, long>> told; // phase name, ms
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
    *out << c.name;
}

class SimulatorPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(SimulatorPhases, AreToldWithTheMomentEachBegan) {
    const PhaseCase& c = GetParam();
    Simulator simulator{SimConfig{}};
    std::vector<std::pair<std::string, long>> told;
    simulator.ObservePhases([&](PhaseChange change) {
        told.emplace_back(PhaseName(change.phase), static_cast<long>(change.at.count()));
    });
    simulator.Receive(c.commands, kSimulatorNow);
    // The simulator is woken at each moment it asks for, a little late as a loaded machine is,
    // and a STOP comes in between.
    for (int wakeUps = 0; wakeUps < 20; ++wakeUps) {
        const std::optional<Millis> next = simulator.NextWakeUp();
        if (c.stopAt && (!next || *next > *c.stopAt) &&
            (told.empty() || told.back().second < c.stopAt->count())) {
            simulator.Receive(":STOP\r\n", *c.stopAt);
            continue;
        }
        if (!next)
            break;
        simulator.TakeDue(*next + Millis(7));
    }
    EXPECT_EQ(told, c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorPhases,
    ::testing::Values(
        PhaseCase{"TimedTest",
                  ":MTIMER 2\r\n:DTIMER 0\r\n:START\r\n",
                  std::nullopt,
                  {{"test", 1000}, {"discharge", 3000}, {"stopped", 4000}}},
        PhaseCase{"DelayThenTest",
                  ":MTIMER 2\r\n:DTIMER 1\r\n:START\r\n",
                  std::nullopt,
                  {{"delay", 1000}, {"test", 2000}, {"discharge", 4000}, {"stopped", 5000}}},
        PhaseCase{"TestWithoutEndStopped",
                  ":MTIMER 0\r\n:DTIMER 0\r\n:START\r\n",
                  Millis(2500),
                  {{"test", 1000}, {"discharge", 2500}, {"stopped", 3500}}},
        PhaseCase{"TimedTestStoppedEarly",
                  ":MTIMER 5\r\n:DTIMER 0\r\n:START\r\n",
                  Millis(1800),
                  {{"test", 1000}, {"discharge", 1800}, {"stopped", 2800}}},
        PhaseCase{"StoppedDuringTheDelay",
                  ":MTIMER 5\r\n:DTIMER 2\r\n:START\r\n",
                  Millis(1500),
                  {{"delay", 1000}, {"discharge", 1500}, {"stopped", 2500}}},
        PhaseCase{"NoTestNoPhases", ":MTIMER 2\r\n:STATE?\r\n", std::nullopt, {}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

// A START refused while a test runs tells nothing; the next test's phases follow the first's.
TEST(Simulator, PhasesOfTwoTestsInTurn) {
    Simulator simulator{SimConfig{}};
    std::vector<std::string> told;
    simulator.ObservePhases([&](PhaseChange change) {
        told.push_back(std::string(PhaseName(change.phase)) + "@" +
                       std::to_string(change.at.count()));
    });
    simulator.Receive(":MTIMER 1\r\n:START\r\n", Millis(0));
    simulator.Receive(":START\r\n", Millis(500));
    simulator.TakeDue(Millis(2000));
    simulator.Receive(":START\r\n", Millis(2100));
    simulator.TakeDue(Millis(9000));
    EXPECT_EQ(told, (std::vector<std::string>{"test@0", "discharge@1000", "stopped@2000",
                                              "test@2100", "discharge@3100", "stopped@4100"}));
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
}

// Without an observer no wake-up is asked for a phase, and on the stepped clock none either:
// the lines received move that clock on, and tell what is due then.
TEST(Simulator, PhasesAskNoWakeUpUnobservedOrOnTheSteppedClock) {
    {
        Simulator simulator{SimConfig{}};
        simulator.Receive(":MTIMER 1\r\n:START\r\n", Millis(0));
        EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
    }
    SimConfig config;
    config.lineStep = Millis(500);
    Simulator simulator{config};
    std::vector<std::string> told;
    simulator.ObservePhases([&](PhaseChange change) {
        told.push_back(std::string(PhaseName(change.phase)) + "@" +
                       std::to_string(change.at.count()));
    });
    simulator.Receive(":MTIMER 1\r\n:START\r\n", Millis(0));
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
    simulator.Receive("\r\n\r\n\r\n", Millis(0));
    EXPECT_EQ(told, (std::vector<std::string>{"test@1000", "discharge@2000"}));
}

} // namespace
} // namespace sim
