// The state read before every start: only a reply that says the instrument is stopped lets the
// start command go; anything else, no reply or a lost line refuses it, and nothing is sent.
#include "engine/StartCheck.h"
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReplyCase {
    const char* name;
    const char* line; // up to and with its CR
    StartVerdict verdict;
};

class StateReplyVerdict : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(StateReplyVerdict, OnlyTheStopStateLetsTheStartGo) {
    const std::string line = GetParam().line;
    EXPECT_EQ(StartVerdictOf(line.data(), static_cast<int>(line.size())), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StateReplyVerdict,
    ::testing::Values(ReplyCase{"Stopped", "0\r", StartVerdict::Stopped},
                      ReplyCase{"StoppedBehindTheShortHeader", ":STAT 0\r", StartVerdict::Stopped},
                      ReplyCase{"StoppedBehindTheLongHeader", ":state 0\r", StartVerdict::Stopped},
                      ReplyCase{"StoppedWithStrayBytesTheFilterDrops",
                                "\x01"
                                "0\x7f\r",
                                StartVerdict::Stopped},
                      ReplyCase{"Testing", "1\r", StartVerdict::Testing},
                      ReplyCase{"TestingBehindTheHeader", ":STAT 1\r", StartVerdict::Testing},
                      ReplyCase{"Discharging", "2\r", StartVerdict::Discharging},
                      ReplyCase{"InError", "3\r", StartVerdict::InError},
                      ReplyCase{"AStateNotKnown", "4\r", StartVerdict::Unreadable},
                      ReplyCase{"Empty", "\r", StartVerdict::Unreadable},
                      ReplyCase{"TwoDigits", "00\r", StartVerdict::Unreadable},
                      ReplyCase{"TwoValues", "0 0\r", StartVerdict::Unreadable},
                      ReplyCase{"Decimal", "0.0\r", StartVerdict::Unreadable},
                      ReplyCase{"AResult", "2.040E+09\r", StartVerdict::Unreadable},
                      ReplyCase{"AWord", "OFF\r", StartVerdict::Unreadable},
                      ReplyCase{"AnotherHeader", ":VOLT 0\r", StartVerdict::Unreadable},
                      ReplyCase{"AHeaderWithoutItsColon", "STAT 0\r", StartVerdict::Unreadable},
                      ReplyCase{"ADataLine", "500.0,2.040E+09,PASS\r", StartVerdict::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's START on a scripted line: what the instrument answers to the state query, and
// what goes out after it.
struct StartCase {
    const char* name;
    const char* answer; // to the state query; nothing when empty
    bool started;
    StartVerdict verdict;
};

class WindowStartCheck : public ControllerTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Connect();
        dlg.m_nReadbackStep = ReadbackStep::Over;
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
    }
};

TEST_P(WindowStartCheck, StartsOnlyOnTheStopState) {
    const StartCase& c = GetParam();
    dlg.OnButtonStart();
    ASSERT_EQ(Wire(9), ":STATE?\r\n");
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::State);
    if (*c.answer)
        peer.deliver(c.answer);
    // The limit for a reply and a tick more: 2 s.
    for (int tick = 0; tick < 21; ++tick)
        dlg.OnTimer(1);
    ASSERT_FALSE(dlg.m_start.pending);
    EXPECT_EQ(dlg.m_start.verdict, c.verdict);
    EXPECT_EQ(dlg.m_bMeasuring, c.started ? 1 : 0);
    const std::string sent = WireNow();
    EXPECT_EQ(sent.starts_with(":START\r\n"), c.started) << sent;
    if (!c.started) {
        EXPECT_EQ(sent, "") << "nothing is sent after a refusal";
        EXPECT_TRUE(dlg.m_pRuns->Runs().empty());
        EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_START)) << "START may be pressed again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WindowStartCheck,
    ::testing::Values(StartCase{"Stopped", "0\r\n", true, StartVerdict::Stopped},
                      StartCase{"Testing", "1\r\n", false, StartVerdict::Testing},
                      StartCase{"Discharging", "2\r\n", false, StartVerdict::Discharging},
                      StartCase{"InError", "3\r\n", false, StartVerdict::InError},
                      StartCase{"Garbled", "#?\r\n", false, StartVerdict::Unreadable},
                      StartCase{"TwoLines", "0\r\n0\r\n", false, StartVerdict::Unreadable},
                      StartCase{"TwoValues", "0;1\r\n", false, StartVerdict::Unreadable},
                      StartCase{"NoEndOfLine", "0", false, StartVerdict::NoReply},
                      StartCase{"NoReply", "", false, StartVerdict::NoReply}),
    [](const auto& info) { return std::string(info.param.name); });

class WindowStartGivenUp : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Connect();
        dlg.m_nReadbackStep = ReadbackStep::Over;
        dlg.OnButtonStart();
        EXPECT_EQ(Wire(9), ":STATE?\r\n");
    }
};

// STOP while the state is awaited: the stop state it reads never becomes a start.
TEST_F(WindowStartGivenUp, ByStop) {
    dlg.OnButtonStop();
    EXPECT_EQ(dlg.m_start.verdict, StartVerdict::Cancelled);
    EXPECT_EQ(Wire(17), ":STOP\r\n:STATE?\r\n");
    peer.deliver("0\r\n0\r\n");
    for (int tick = 0; tick < 5; ++tick)
        dlg.OnTimer(1);
    EXPECT_EQ(WireNow(), "");
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_TRUE(services.messages.empty()) << "the operator asked for the stop";
}

// The line closed while the state is awaited: nothing is started on the next one.
TEST_F(WindowStartGivenUp, ByTheConnectionEnding) {
    dlg.m_engine.DropConnection(Drop::Closed);
    EXPECT_FALSE(dlg.m_start.pending);
    EXPECT_EQ(dlg.m_start.verdict, StartVerdict::ConnectionEnded);
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_TRUE(dlg.m_pRuns->Runs().empty());
}

// A second START while the state is awaited asks nothing more.
TEST_F(WindowStartGivenUp, NotRepeatedByASecondPress) {
    dlg.OnButtonStart();
    EXPECT_EQ(WireNow(), "");
    peer.deliver("0\r\n");
    dlg.OnTimer(1);
    EXPECT_EQ(Wire(8), ":START\r\n");
    EXPECT_EQ(dlg.m_pRuns->Runs().size(), 1u);
}

} // namespace
