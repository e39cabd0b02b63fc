/*
 * Switches on the simulator's faults, mostly one at a time, and checks what each does to its
 * output. Time is passed in with every call, so no test waits: Receive hands over command lines at
 * a given moment, TakeDue returns whatever has fallen due by a given moment, and NextWakeUp tells
 * when something is due next, or nothing if idle. HasHungUp answers for the faults that end the
 * connection.
 */
#include "sim/Simulator.h"
#include "sim/WireOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace sim {
namespace {

// Not zero, so a due time that left out the moment of receipt would fail the checks.
constexpr Millis kFaultNow{5000};
const std::string kIdentity = "TELKOR,ST5520,000123,1.00\r\n";

SimConfig WithFaults(const Faults& faults) {
    SimConfig config;
    config.faults = faults;
    return config;
}

TEST(FaultMode, SilentNeverWritesButStillObeys) {
    Faults faults;
    faults.silent = true;
    // With data-out on as well, both replies and unasked result lines have to be held back.
    faults.dataOut = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive("*IDN?\r\n:VOLTAGE 1000\r\n:START\r\n", kFaultNow);
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(100000)), "");
    // The voltage starts at 500, so 1000 proves that the command was carried out although nothing
    // was answered.
    EXPECT_EQ(simulator.Device().CurrentSettings().Text(Setting::Voltage), "1000");
}

TEST(FaultMode, WrongIdentityNamesAnotherMaker) {
    Faults faults;
    faults.wrongIdentity = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive("*IDN?\r\n", kFaultNow);
    const std::string reply = simulator.TakeDue(kFaultNow);
    // Only the first field may differ; the rest of the identity has to stay as it was.
    EXPECT_NE(reply.substr(0, reply.find(',')), "TELKOR");
    EXPECT_EQ(reply.substr(reply.find(',')), ",ST5520,000123,1.00\r\n");
}

TEST(FaultMode, SplitSendsTheSecondPartAPauseLater) {
    Faults faults;
    faults.split = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive("*IDN?\r\n", kFaultNow);
    const std::string first = simulator.TakeDue(kFaultNow);
    EXPECT_FALSE(first.empty());
    EXPECT_LT(first.size(), kIdentity.size());
    // The first part is due at once and the second exactly kSplitPause later, so one millisecond
    // earlier there is still nothing to take.
    EXPECT_EQ(simulator.NextWakeUp(), kFaultNow + kSplitPause);
    EXPECT_EQ(simulator.TakeDue(kFaultNow + kSplitPause - Millis(1)), "");
    EXPECT_EQ(first + simulator.TakeDue(kFaultNow + kSplitPause), kIdentity);
}

TEST(FaultMode, SplitKeepsRepliesInOrder) {
    Faults faults;
    faults.split = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":VOLT?\r\n:STAT?\r\n", kFaultNow);
    // Both replies are split. If each were timed by itself, the start of the second would go out
    // before the end of the first.
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(1000)), "500\r\n0\r\n");
}

TEST(FaultMode, SemicolonSeparatesSeveralValues) {
    Faults faults;
    faults.semicolon = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":START\r\n", kFaultNow);
    const Millis later = kFaultNow + Millis(10000);
    simulator.Receive(":RRESULT?\r\n", later);
    // Kept in a named string because the smatch holds iterators into it, which are still used
    // after the match.
    const std::string readings = simulator.TakeDue(later);
    std::smatch match;
    const std::regex twoReadings(R"((\d\.\d{3}E\+\d\d);(\d\.\d{3}E\+\d\d)\r\n)");
    ASSERT_TRUE(std::regex_match(readings, match, twoReadings)) << readings;
    EXPECT_LT(std::stod(match[1]), std::stod(match[2])); // a second apart, still rising
    simulator.Receive(":DATA?\r\n", later);
    EXPECT_TRUE(std::regex_match(simulator.TakeDue(later),
                                 std::regex(R"(500\.0;\d\.\d{3}E\+\d\d;PASS\r\n)")));
    // The semicolon goes between values only. The identity counts as one value, so its commas stay
    // as they are.
    simulator.Receive("*IDN?\r\n", later); // one value whose fields are commas
    EXPECT_EQ(simulator.TakeDue(later), kIdentity);
}

TEST(FaultMode, NoLfEndsWithCrOnly) {
    Faults faults;
    faults.noLineFeed = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":VOLT?\r\n*IDN?\r\n", kFaultNow);
    // Each reply ends with its own CR; the LF is dropped from all of them, not just the last.
    EXPECT_EQ(simulator.TakeDue(kFaultNow), "500\rTELKOR,ST5520,000123,1.00\r");
}

TEST(FaultMode, GarbageComesNowAndThenAndHidesNothing) {
    Faults faults;
    faults.garbage = true;
    Simulator simulator{WithFaults(faults)};
    const std::string_view garbage = WireOutput::GarbageBytes();
    int spoiled = 0;
    // Enough rounds to see both kinds of reply: the checks after the loop demand at least one
    // spoiled and at least one unspoiled.
    constexpr int kReplies = 40;
    for (int n = 0; n < kReplies; ++n) {
        simulator.Receive("*IDN?\r\n", kFaultNow);
        std::string reply = simulator.TakeDue(kFaultNow);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply.back(), '\n'); // the line still ends where it should
        if (reply != kIdentity)
            ++spoiled;
        // Removing the garbage bytes has to give back the exact identity, so garbage is only ever
        // added and never replaces a byte. This works because no garbage byte occurs in a normal
        // reply, which the next test checks.
        std::erase_if(reply, [&](char c) { return garbage.find(c) != std::string_view::npos; });
        EXPECT_EQ(reply, kIdentity);
    }
    EXPECT_GT(spoiled, 0);
    EXPECT_LT(spoiled, kReplies);
}

TEST(FaultMode, GarbageBytesCannotPassForPartOfAReply) {
    // Bytes that end or separate a value, or that a value or header is made of.
    const std::string meaningful =
        "\r\n; +-:*.,0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const char c : WireOutput::GarbageBytes())
        EXPECT_EQ(meaningful.find(c), std::string::npos) << static_cast<int>(c);
    // A NUL must be among the bytes, so the view needs an explicit length; one made from a plain C
    // string would end before it.
    EXPECT_NE(WireOutput::GarbageBytes().find('\0'), std::string_view::npos);
}

TEST(FaultMode, SlowHoldsEveryReplyBack) {
    Faults faults;
    faults.replyDelay = Millis(700);
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":VOLT?\r\n", kFaultNow);
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(699)), "");
    // The delay counts from receipt, and the wake-up names the moment the reply is released, not
    // an earlier one.
    EXPECT_EQ(simulator.NextWakeUp(), kFaultNow + Millis(700));
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(700)), "500\r\n");
}

TEST(FaultMode, DataOutSendsAResultLineEverySecondOfTheTest) {
    Faults faults;
    faults.dataOut = true;
    Simulator simulator{WithFaults(faults)};
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt); // idle: nothing unasked
    // The delay takes the first second and the test the next three, so result lines fall due 2, 3
    // and 4 seconds after START.
    simulator.Receive(":DTIMER 1\r\n:MTIMER 3\r\n:START\r\n", kFaultNow);
    EXPECT_EQ(simulator.NextWakeUp(), kFaultNow + Millis(2000)); // delay, then one second of test
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(1999)), "");
    const std::regex line(R"(\d+\.\d,\d\.\d{3}E\+\d\d,(PASS|FAIL)\r\n)");
    for (int second = 2; second <= 4; ++second) {
        SCOPED_TRACE(second);
        // Each call takes a single line, since the one before it was already taken a second
        // earlier. The regular expression would refuse two lines at once.
        const std::string sent = simulator.TakeDue(kFaultNow + Millis(second * 1000));
        EXPECT_TRUE(std::regex_match(sent, line)) << sent;
        EXPECT_GE(sent.size(), 7u + 2u); // long enough to be taken as an unasked line
    }
    // The line at 4 seconds was the last; once the measuring time is over, nothing more is
    // scheduled.
    EXPECT_EQ(simulator.NextWakeUp(), std::nullopt);
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(60000)), "");
}

TEST(FaultMode, DataOutStopsWithStopAndStartsOverWithTheNextRun) {
    Faults faults;
    faults.dataOut = true;
    Simulator simulator{WithFaults(faults)};
    // With a measuring time of 0 the run is still going at 2.5 seconds, and STOP is what ends it.
    simulator.Receive(":MTIMER 0\r\n:START\r\n", kFaultNow);
    EXPECT_FALSE(simulator.TakeDue(kFaultNow + Millis(2500)).empty());
    simulator.Receive(":STOP\r\n", kFaultNow + Millis(2500));
    EXPECT_EQ(simulator.TakeDue(kFaultNow + Millis(10000)), "");
    simulator.Receive(":START\r\n", kFaultNow + Millis(10000));
    // No delay is set here, so the first line of the new run is due one second after its own
    // START.
    EXPECT_EQ(simulator.NextWakeUp(), kFaultNow + Millis(11000));
}

TEST(FaultMode, HangUpComesTheChosenRunTimeAfterStart) {
    Faults faults;
    faults.hangUpAfterSeconds = 2.0;
    SimConfig config = WithFaults(faults);
    // At double speed the two seconds of run time pass in 1000 ms, which is why the hang-up is
    // expected there.
    config.speed = 2;
    Simulator simulator{config};
    EXPECT_FALSE(simulator.HasHungUp(kFaultNow + Millis(100000))); // never without a run
    simulator.Receive(":START\r\n", kFaultNow);
    EXPECT_EQ(simulator.NextWakeUp(), kFaultNow + Millis(1000));
    EXPECT_FALSE(simulator.HasHungUp(kFaultNow + Millis(999)));
    EXPECT_TRUE(simulator.HasHungUp(kFaultNow + Millis(1000)));
}

TEST(FaultMode, HangUpComesShortlyAfterTheChosenResultReply) {
    Faults faults;
    faults.hangUpAfterResults = 2;
    faults.replyDelay = Millis(40);
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":START\r\n:RRESULT?\r\n:STATE?\r\n", kFaultNow);
    // RRESULT is the first result reply and STATE doesn't count, so the chosen number of 2 is not
    // reached however long one waits.
    EXPECT_FALSE(simulator.HasHungUp(kFaultNow + Millis(100000))); // other replies do not count
    // The short form in lower case counts as a result query too and makes up the second one.
    simulator.Receive(":rres?\r\n", kFaultNow + Millis(1000));
    // The pause before the hang-up runs from the moment the delayed reply is due, 40 ms after the
    // query, not from the query itself.
    const Millis sent = kFaultNow + Millis(1000) + faults.replyDelay;
    EXPECT_FALSE(simulator.TakeDue(sent).empty()); // the reply goes out whole first
    // The reply has to be taken first, or the wake-up would still name the reply instead of the
    // hang-up.
    EXPECT_EQ(simulator.NextWakeUp(), sent + kResultHangUpPause);
    EXPECT_FALSE(simulator.HasHungUp(sent + kResultHangUpPause - Millis(1)));
    EXPECT_TRUE(simulator.HasHungUp(sent + kResultHangUpPause));
}

TEST(FaultMode, HeaderOnStillAppliesWithFaults) {
    Faults faults;
    faults.semicolon = true;
    faults.noLineFeed = true;
    Simulator simulator{WithFaults(faults)};
    simulator.Receive(":HEADER ON\r\n:RRES?\r\n", kFaultNow);
    // The header repeats the keyword in the short form that was asked, stands once before both
    // values, and the reply ends in CR alone. Before any START both readings are zero.
    EXPECT_EQ(simulator.TakeDue(kFaultNow), ":RRES 0.000E+00;0.000E+00\r");
}

} // namespace
} // namespace sim
