/*
 * Drives a Simulator with raw bytes and explicit times, so nothing waits on a real clock. Receive
 * takes the bytes, cuts them into lines and acts on them; TakeDue then hands out the replies due
 * at the given time, each ended by CR LF. By default the caller's time is the simulator's time,
 * while a configured line step replaces it with a clock that moves per line.
 */
#include "sim/Simulator.h"
#include "sim/Insulation.h"
#include "sim/NumberText.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace sim
