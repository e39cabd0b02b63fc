#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "faults/RunFixture.h"

#include <deque>
#include <regex>
#include <sstream>

namespace {

constexpr int kMostPerTick = 200; // what one tick reads at most
constexpr int kLineBuffer = 256;  // the controller's reply line buffer

// Every line of the Test panel is a whole record whose value matches `value`. Numbers never go
// back; two replies read after the same query share its number.
void ExpectOnlyWholeRecords(const std::string& text, const std::string& value) {
    const std::regex record(" *([0-9]+),210703,09:05:07," + value + "\r");
    std::istringstream lines(text);
    int previous = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, record)) << line;
        const int number = std::stoi(match[1]);
        EXPECT_GE(number, previous) << line;
        previous = number;
    }
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
}

using LineNoiseTest = RunTest;

TEST_F(LineNoiseTest, BurstsOfEveryByteValueNeverOverrunAndTheRecordsGoOn) {
    std::string burst;
    for (int value = 0; value < 256; ++value)
        burst.push_back(static_cast<char>(value));
    burst += std::string(burst.rbegin(), burst.rend());
    StartRun();
    RunSeconds(2);
    Settle();
    const std::string taken = dlg.m_strTestText;
    ASSERT_FALSE(taken.empty());

    for (int round = 0; round < 3; ++round) {
        peer.deliver(burst);
        // Every byte is read once, at the tick rate: 200, 200, then the rest.
        for (int left = static_cast<int>(burst.size()); left > 0; left -= kMostPerTick) {
            const int before = dlg.m_nRxBytes;
            dlg.OnTimer(1);
            ASSERT_EQ(dlg.m_nRxBytes - before, std::min(left, kMostPerTick));
            ASSERT_LT(dlg.m_nRxLen, kLineBuffer);
        }
        WireNow(); // the polls made meanwhile go unanswered
    }
    RunSeconds(3);
    EXPECT_TRUE(StartsWith(dlg.m_strTestText, taken));
    EXPECT_GT(RecordLines(dlg), static_cast<int>(std::count(taken.begin(), taken.end(), '\n')));
    // The noise's bytes are dropped from the values: every record is whole and right.
    ExpectOnlyWholeRecords(dlg.m_strTestText, R"(2\.500E\+09)");
    EXPECT_TRUE(services.messages.empty());
}

using SimulatorNoiseTest = SimulatorRunTest;

TEST_F(SimulatorNoiseTest, StrayBytesInTheRepliesNeverReachTheRecords) {
    SimulatorProcess simulator({"--garbage"});
    Connect(simulator);
    StartPollingRun(dlg);
    ASSERT_TRUE(TickUntil([&] { return RecordLines(dlg) >= 8; }, 20 * kTicksPerSecond));
    ExpectOnlyWholeRecords(dlg.m_strTestText, R"([0-9]\.[0-9]{3}E[+-][0-9]{2})");
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(LineNoiseTest, FloodWithoutLineEndIsTakenAtTheTickRateAndTheRunGoesOn) {
    constexpr int kFlood = 100 * 1024;
    constexpr int kChunk = 2000; // two chunks fit the far side's input queue
    StartRun();
    RunSeconds(2);
    Settle();
    const std::string taken = dlg.m_strTestText;
    const int start = dlg.m_nRxBytes;
    int sent = 0;
    int ticks = 0;
    while (dlg.m_nRxBytes - start < kFlood) {
        if (sent < kFlood && sent - (dlg.m_nRxBytes - start) < kChunk) {
            const int size = std::min(kChunk, kFlood - sent);
            peer.deliver(std::string(static_cast<size_t>(size), '7'));
            sent += size;
        }
        const int before = dlg.m_nRxBytes;
        dlg.OnTimer(1);
        ASSERT_LE(dlg.m_nRxBytes - before, kMostPerTick);
        ASSERT_LT(dlg.m_nRxLen, kLineBuffer);
        ASSERT_LT(++ticks, 2 * kFlood / kMostPerTick) << "the flood is not being taken";
    }
    EXPECT_EQ(dlg.m_nRxBytes - start, kFlood);
    // The unfinished line holds the state and voltage polls; the result polls go on.
    const std::string polled = WireNow();
    EXPECT_EQ(polled.find(":STATE?"), std::string::npos);
    EXPECT_NE(polled.find(":RRESULT?"), std::string::npos);
    EXPECT_EQ(dlg.m_strTestText, taken);

    peer.deliver("\r\n");
    RunSeconds(3);
    EXPECT_TRUE(StartsWith(dlg.m_strTestText, taken));
    EXPECT_GT(RecordLines(dlg), static_cast<int>(std::count(taken.begin(), taken.end(), '\n')));
    ExpectOnlyWholeRecords(dlg.m_strTestText, R"(2\.500E\+09)");
}

struct TrickledReply {
    std::uint8_t kind;
    const char* reply;
    std::string CKestoDlg::*member;
    const char* value;
};

TEST_F(LineNoiseTest, ReplyTrickledInOneBytePerTickIsTakenOnceAtItsEnd) {
    const TrickledReply cases[] = {
        {ReplyKind::Voltage, "250\r\n", &CKestoDlg::m_strVoltage, "250"},
        {ReplyKind::Upper, "1.2E+08\r\n", &CKestoDlg::m_strUpper, "120.00"},
        {ReplyKind::MeasureTimer, "60.0\r\n", &CKestoDlg::m_strMeasureTime, "60.00"},
        {ReplyKind::Range, "CUR2MA\r\n", &CKestoDlg::m_strRange, "CUR2MA"},
        {ReplyKind::Identity, "TELKOR,M1,S2,V3\r\n", &CKestoDlg::m_strInformation,
         "TELKOR,M1,S2,V3"},
    };
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over; // the read-back chain is over
    for (const TrickledReply& c : cases) {
        dlg.m_nExpect = c.kind;
        std::string& member = dlg.*c.member;
        member.clear();
        const std::string reply = c.reply;
        for (size_t at = 0; at < reply.size(); ++at) {
            peer.deliver(reply.substr(at, 1));
            const int before = dlg.m_nRxBytes;
            dlg.OnTimer(1);
            ASSERT_EQ(dlg.m_nRxBytes, before + 1) << c.reply;
            const bool ended = at >= reply.size() - 2;
            EXPECT_EQ(member, ended ? c.value : "") << c.reply << " byte " << at;
            EXPECT_EQ(dlg.m_bReplyDone, at == reply.size() - 1 ? 1 : 0) << c.reply;
        }
    }
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(LineNoiseTest, RunWhoseRepliesTrickleInKeepsItsRecordsWhole) {
    StartRun();
    RunSeconds(2);
    Settle();
    const std::string taken = dlg.m_strTestText;
    ASSERT_FALSE(taken.empty());
    // The instrument answers every poll, but its answers leave one byte per tick.
    std::deque<char> pending;
    for (int tick = 0; tick < 4 * kTicksPerSecond; ++tick) {
        if (!pending.empty()) {
            peer.deliver(std::string(1, pending.front()));
            pending.pop_front();
        }
        const int before = dlg.m_nRxBytes;
        dlg.OnTimer(1);
        ASSERT_LE(dlg.m_nRxBytes, before + 1);
        for (const char byte : Answers(WireNow()))
            pending.push_back(byte);
    }
    EXPECT_TRUE(StartsWith(dlg.m_strTestText, taken));
    ExpectOnlyWholeRecords(dlg.m_strTestText, R"(2\.500E\+09)");
    EXPECT_EQ(dlg.m_bMeasuring, 1);
    EXPECT_TRUE(services.messages.empty());

    // Back to prompt answers (the backlog first), the records go on.
    peer.deliver(std::string(pending.begin(), pending.end()));
    RunSeconds(3);
    EXPECT_GT(RecordLines(dlg), static_cast<int>(std::count(taken.begin(), taken.end(), '\n')));
    ExpectOnlyWholeRecords(dlg.m_strTestText, R"(2\.500E\+09)");
}

} // namespace
