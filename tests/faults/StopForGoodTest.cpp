// Stopping a run for good, as every ending of a program does: the stop command seen written and
// drained, the stop state awaited for at most 2 s with one more try half way, and a report of
// which of these happened.
#include "RunFixture.h"
#include "support/MemoryLine.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

constexpr int kStopLimitTicks = 20;

long Count(const std::string& text, const std::string& what) {
    long count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct StopCase {
    const char* name;
    // What the instrument answers to a state query once the stop was sent; nothing: silence.
    std::optional<std::string> stateAfterStop;
    StopState reported;
    int stopCommands; // sent in all: 2 when the first went unanswered half way
    int endsByTick;   // the stop is over at the latest on this tick after it began
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopForGoodTest : public RunTest, public ::testing::WithParamInterface<StopCase> {
protected:
    // One tick; the instrument answers the state queries the controller wrote as the case says
    // once the stop went out, and as testing before.
    void Tick(bool stopSent) {
        dlg.OnTimer(1);
        const std::string written = WireNow();
        wire += written;
        std::string answers;
        const std::optional<std::string> state = stopSent ? GetParam().stateAfterStop : "1";
        if (state)
            for (long n = Count(written, ":STATE?"); n > 0; --n)
                answers += *state + "\r\n";
        if (!answers.empty())
            peer.deliver(answers);
    }

    std::string wire;
};

TEST_P(StopForGoodTest, ReportsWhatTheInstrumentSaid) {
    const StopCase& c = GetParam();
    StartRun();
    RunSeconds(2);
    dlg.m_engine.StopForGood();
    wire += WireNow();
    EXPECT_TRUE(wire.starts_with(":STOP\r\n:STATE?\r\n")) << wire;
    int ticks = 0;
    while (dlg.m_stop.pending && ticks < 3 * kStopLimitTicks) {
        Tick(true);
        ++ticks;
    }
    EXPECT_FALSE(dlg.m_stop.pending);
    EXPECT_LE(ticks, c.endsByTick);
    const StopReport& report = dlg.m_stop.report;
    EXPECT_EQ(report.state, c.reported);
    EXPECT_EQ(report.attempts, c.stopCommands);
    EXPECT_EQ(Count(wire, ":STOP\r\n"), c.stopCommands) << wire;
    EXPECT_TRUE(report.written);
    EXPECT_TRUE(report.drained);
    EXPECT_EQ(report.Confirmed(), c.reported != StopState::Unknown);
    EXPECT_EQ(dlg.m_stop.Unconfirmed(), c.reported == StopState::Unknown);
    // However it went, nothing more is polled for the run, and its records are closed.
    EXPECT_FALSE(dlg.m_bMeasuring);
    EXPECT_FALSE(dlg.m_pRuns->IsRunning());
    WireNow();
    for (int n = 0; n < 2 * kTicksPerSecond; ++n)
        dlg.OnTimer(1);
    EXPECT_EQ(WireNow(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StopForGoodTest,
    ::testing::Values(
        // The cycle's next state poll reads the stop state.
        StopCase{"Stopped", "0", StopState::Stopped, 1, kTicksPerSecond + 1},
        // Discharging until the limit: the output is off, the stop taken.
        StopCase{"DischargingUntilTheLimit", "2", StopState::Discharging, 1, kStopLimitTicks},
        StopCase{"Silent", std::nullopt, StopState::Unknown, 2, kStopLimitTicks},
        StopCase{"StillTesting", "1", StopState::Unknown, 2, kStopLimitTicks}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that takes nothing (a stalled adapter): the stop is reported as not written and not
// confirmed, once the limit is reached.
class RefusingLine : public MemoryLine {
protected:
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(StopForGood, ALineThatTakesNothingIsReportedUnconfirmed) {
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    dlg.m_pCom = std::make_unique<SAPICOM>(std::make_unique<RefusingLine>());
    dlg.OnButtonOpen();
    ASSERT_TRUE(dlg.m_pCom->IsOpen());
    dlg.m_nReadbackStep = ReadbackStep::Over;
    StartPollingRun(dlg);
    dlg.m_engine.StopForGood();
    for (int n = 0; n < kStopLimitTicks && dlg.m_stop.pending; ++n)
        dlg.OnTimer(1);
    EXPECT_FALSE(dlg.m_stop.pending);
    EXPECT_EQ(dlg.m_stop.report.attempts, 2);
    EXPECT_FALSE(dlg.m_stop.report.written);
    EXPECT_FALSE(dlg.m_stop.report.drained);
    EXPECT_TRUE(dlg.m_stop.Unconfirmed());
}

TEST(StopForGood, WithTheLineClosedEndsAtOnceUnconfirmed) {
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    dlg.m_engine.StopForGood();
    EXPECT_FALSE(dlg.m_stop.pending);
    EXPECT_EQ(dlg.m_stop.report.attempts, 0);
    EXPECT_TRUE(dlg.m_stop.Unconfirmed());
}

} // namespace
