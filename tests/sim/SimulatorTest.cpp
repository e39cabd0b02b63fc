#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

constexpr Millis kNow{1000};

TEST(Simulator, EachReplyIsTheValueThenCrLf) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":VOLTAGE?\r\n", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "500\r\n");
    simulator.Receive(":VOLT 1000\r\n:VOLT?\r\n*IDN?\r\n", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "1000\r\nTELKOR,ST5520,000123,1.00\r\n");
    EXPECT_EQ(simulator.TakeDue(kNow), "");
}

TEST(Simulator, BareLineEndsAreNotAnswered) {
    Simulator simulator{SimConfig{}};
    simulator.Receive("\r\n\r\n\r\n", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "");
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
}

TEST(Simulator, CommandSplitAcrossReadsIsAnsweredOnce) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":STA", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "");
    simulator.Receive("TE?\r", kNow);
    simulator.Receive("\n", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "0\r\n");
}

TEST(Simulator, JunkIsDroppedAndTheNextCommandStillAnswered) {
    Simulator simulator{SimConfig{}};
    std::string junk(200000, 'A');
    for (int n = 0; n < 256; ++n)
        junk.push_back(static_cast<char>(n)); // every byte value, line ends included
    junk += std::string("\x00\xff\x80:VOLT?\x00\r\n", 12);
    simulator.Receive(junk, kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "");
    simulator.Receive("\r\n*IDN?\r\n", kNow);
    EXPECT_EQ(simulator.TakeDue(kNow), "TELKOR,ST5520,000123,1.00\r\n");
}

TEST(Simulator, ObserverSeesEveryLineBareOnesIncluded) {
    Simulator simulator{SimConfig{}};
    std::vector<std::string> seen;
    simulator.ObserveLines([&seen](std::string_view line) { seen.emplace_back(line); });
    simulator.Receive(":STATE?\r\n\r\n:VOLTAGE 500\r\n", kNow);
    EXPECT_EQ(seen, (std::vector<std::string>{":STATE?", "", ":VOLTAGE 500"}));
}

TEST(Simulator, RunEndsOnItsOwnAsTheClockAdvances) {
    Simulator simulator{SimConfig{}};
    simulator.Receive(":MTIMER 2\r\n:START\r\n", kNow);
    const std::string states[] = {"1", "1", "2", "0"};
    for (int second = 0; second < 4; ++second) {
        SCOPED_TRACE(second);
        const Millis at = kNow + Millis(second * 1000);
        simulator.Receive(":STATE?\r\n", at);
        EXPECT_EQ(simulator.TakeDue(at), states[second] + "\r\n");
    }
}

} // namespace
} // namespace sim
