// What a front end that goes on as soon as the instrument stops asks of the engine: the state
// asked more often once the run's test is over (never during the test, never off the run), and
// the start's state reply looked for on a tick brought forward.
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kTicksPerSecond = 10;

class RunEndWaitTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Connect();
        dlg.m_nReadbackStep = ReadbackStep::Over;
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
    }

    // One receive tick; what it wrote, and the instrument's prompt answer to it unless held
    // back (the state it is in, 2: discharging).
    std::string Tick(bool answer = true, const char* state = "2\r\n") {
        dlg.OnTimer(InstrumentEngine::kReceiveTimer);
        std::string written = WireNow();
        if (!answer)
            return written;
        if (written == ":STATE?\r\n")
            peer.deliver(state);
        else if (written == ":VMONITOR?\r\n")
            peer.deliver("12.5\r\n");
        else if (written == ":RRESULT?\r\n")
            peer.deliver("2.500E+09\r\n");
        return written;
    }

    // The ticks up to and with `last` (counted from START), what each wrote.
    std::vector<std::string> TicksUpTo(int last, bool answer = true) {
        std::vector<std::string> written;
        while (dlg.m_nTicks < last)
            written.push_back(Tick(answer));
        return written;
    }
};

const std::string kBare = "\r\n";
const std::string kState = ":STATE?\r\n";
const std::string kVoltage = ":VMONITOR?\r\n";
const std::string kResult = ":RRESULT?\r\n";

// The run's own second: the state at tick 3, the voltage at 5, the result at the end.
const std::vector<std::string> kRunSecond = {kBare, kBare, kState, kBare, kVoltage,
                                             kBare, kBare, kBare,  kBare, kResult};

TEST_F(RunEndWaitTest, TheStateIsAskedOnTheFreeTicksOnceTheTestIsOver) {
    PressStart();
    EXPECT_EQ(Wire(8), ":START\r\n");
    EXPECT_EQ(TicksUpTo(kTicksPerSecond), kRunSecond);
    dlg.m_engine.AwaitRunEnd();
    // Every free tick asks the state but the one before the result: a late reply to it would be
    // taken for the result.
    EXPECT_EQ(TicksUpTo(2 * kTicksPerSecond),
              (std::vector<std::string>{kState, kState, kState, kState, kVoltage, kState, kState,
                                        kState, kBare, kResult}));
    // The tick after the result asks once the result is in; the stop state it reads ends the
    // run, and with it the faster asking: nothing more goes out.
    EXPECT_EQ(Tick(true, "0\r\n"), kState);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_FALSE(dlg.m_bRunEndAwaited);
    for (int tick = 0; tick < kTicksPerSecond; ++tick)
        EXPECT_EQ(Tick(), "") << tick;
}

TEST_F(RunEndWaitTest, NoStateIsAskedWhileAReplyIsStillAwaited) {
    PressStart();
    Wire(8);
    TicksUpTo(kTicksPerSecond);
    dlg.m_engine.AwaitRunEnd();
    EXPECT_EQ(Tick(false), kState);
    // Its reply has not come: the free tick stays bare.
    EXPECT_EQ(Tick(false), kBare);
    // Half of it: the cycle's own query waits for the rest, as ever.
    peer.deliver("2");
    EXPECT_EQ(Tick(false), "");
    peer.deliver("\r\n");
    EXPECT_EQ(Tick(), kState);
}

TEST_F(RunEndWaitTest, NothingChangesOffARunOrWithoutTheWait) {
    // No run: the wait is not taken up, and the ticks send nothing.
    dlg.m_engine.AwaitRunEnd();
    EXPECT_FALSE(dlg.m_bRunEndAwaited);
    EXPECT_EQ(Tick(), "");
    // A run without it keeps its own pace second after second.
    PressStart();
    Wire(8);
    for (int second = 1; second <= 3; ++second)
        EXPECT_EQ(TicksUpTo(second * kTicksPerSecond), kRunSecond) << second;
}

TEST_F(RunEndWaitTest, TheStartReplyIsLookedForOnATickBroughtForward) {
    const int period = dlg.TimerPeriod(InstrumentEngine::kReceiveTimer);
    // No start waits: nothing is brought forward.
    dlg.m_engine.LookForStartReplySoon();
    EXPECT_EQ(dlg.TimerPeriod(InstrumentEngine::kReceiveTimer), period);

    dlg.OnButtonStart();
    ASSERT_EQ(Wire(9), kState);
    dlg.m_engine.LookForStartReplySoon();
    EXPECT_LT(dlg.TimerPeriod(InstrumentEngine::kReceiveTimer), period);
    peer.deliver("0\r\n");
    dlg.OnTimer(InstrumentEngine::kReceiveTimer);
    EXPECT_EQ(Wire(8), ":START\r\n");
    // The run's ticks go on a period apart, from the tick that sent the start.
    EXPECT_EQ(dlg.TimerPeriod(InstrumentEngine::kReceiveTimer), period);
    EXPECT_EQ(TicksUpTo(kTicksPerSecond), kRunSecond);
}

// The tick brought forward that finds no reply yet is not one of the 2 s the reply is waited
// for: the start is given up on the twentieth tick after it, as without it.
TEST_F(RunEndWaitTest, ATickBroughtForwardIsNotCountedInTheStartsWait) {
    dlg.OnButtonStart();
    ASSERT_EQ(Wire(9), kState);
    dlg.m_engine.LookForStartReplySoon();
    dlg.OnTimer(InstrumentEngine::kReceiveTimer);
    EXPECT_TRUE(dlg.m_start.pending);
    for (int tick = 1; tick < 20; ++tick) {
        dlg.OnTimer(InstrumentEngine::kReceiveTimer);
        ASSERT_TRUE(dlg.m_start.pending) << tick;
    }
    dlg.OnTimer(InstrumentEngine::kReceiveTimer);
    EXPECT_FALSE(dlg.m_start.pending);
    EXPECT_EQ(dlg.m_start.verdict, StartVerdict::NoReply);
    EXPECT_EQ(WireNow(), "");
}

// A start given up while it waits for its state sends nothing, whatever the reply.
TEST_F(RunEndWaitTest, AStartGivenUpSendsNothing) {
    dlg.m_engine.CancelStart();
    EXPECT_FALSE(dlg.m_start.verdict.has_value()) << "no start waited";
    dlg.OnButtonStart();
    ASSERT_EQ(Wire(9), kState);
    dlg.m_engine.LookForStartReplySoon();
    dlg.m_engine.CancelStart();
    EXPECT_FALSE(dlg.m_start.pending);
    EXPECT_EQ(dlg.m_start.verdict, StartVerdict::Cancelled);
    peer.deliver("0\r\n");
    for (int tick = 0; tick < kTicksPerSecond; ++tick)
        EXPECT_EQ(Tick(), "") << tick;
    EXPECT_EQ(dlg.m_bMeasuring, 0);
}

} // namespace
