#include "faults/RunFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Counts the socket activations the event loop hands out. A descriptor that reports itself
// ready for ever, as a hung-up line can, shows as an endless stream of them.
class SocketActivations : public QObject {
public:
    SocketActivations() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketActivations() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

using HangUpTest = RunTest;

TEST_F(HangUpTest, DeadLineReadsNothingKeepsTheRecordsAndAnotherLineOpens) {
    StartRun();
    RunSeconds(3);
    Settle();
    ASSERT_EQ(RecordLines(dlg), 3);
    const std::string taken = dlg.m_strTestText;
    const int received = dlg.m_nRxBytes;
    peer.closeMaster();

    for (int tick = 0; tick < 2 * kTicksPerSecond; ++tick) {
        dlg.OnTimer(1);
        ASSERT_EQ(dlg.m_nRxBytes, received) << "tick " << tick;
    }
    EXPECT_EQ(dlg.m_strTestText, taken);
    EXPECT_EQ(dlg.m_bMeasuring, 1); // no state reply can end the run
    EXPECT_TRUE(services.messages.empty());

    // On its real timer the dead line must not keep the event loop busy between ticks.
    SocketActivations activations;
    const int ticks = dlg.m_nTicks;
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_nTicks >= ticks + 3; }, 3000));
    EXPECT_LT(activations.count, 10);
    EXPECT_EQ(dlg.m_nRxBytes, received);

    // OPEN again where the next two ticks of the cycle set no reply kind of their own (the
    // middle of a second), so that the identity reply is read as one.
    while (dlg.m_nTicks % kTicksPerSecond != 5)
        dlg.OnTimer(1);
    dlg.OnButtonClose();
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    PseudoTerminal again;
    dlg.m_strPort = again.slavePath();
    dlg.OnButtonOpen();
    ASSERT_TRUE(dlg.m_pCom->IsOpen());
    dlg.OnTimer(1);
    std::string written;
    while (again.hasInput())
        written += again.receive(1);
    EXPECT_TRUE(StartsWith(written, "*IDN?\r\n")) << written;
    again.deliver("TELKOR,ST5520,000123,1.00\r\n");
    dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    EXPECT_EQ(dlg.m_strTestText, taken);
}

TEST_F(HangUpTest, DeadLineWhileConnectedAndIdleDoesNotKeepTheEventLoopBusy) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over; // the read-back chain is over; no run
    peer.closeMaster();
    SocketActivations activations;
    const int received = dlg.m_nRxBytes;
    RunEventsUntil([] { return false; }, 500); // about five ticks of the real timer
    EXPECT_LT(activations.count, 10);
    EXPECT_EQ(dlg.m_nRxBytes, received);
    EXPECT_TRUE(services.messages.empty());
}

using SimulatorHangUpTest = SimulatorRunTest;

TEST_F(SimulatorHangUpTest, RunCutShortKeepsEveryRecordAndTheNextInstrumentEndsIt) {
    // Hangs up one real second into the run.
    SimulatorProcess first({"--speed", "20", "--hangup-after", "20"});
    Connect(first);
    StartPollingRun(dlg);
    ASSERT_TRUE(TickUntil([&] { return !Exists(first.Link()); }, 1000));
    const std::string atHangUp = dlg.m_strTestText;
    EXPECT_GE(RecordLines(dlg), 3);
    const int status = first.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3); // it was the hang-up, not a crash of the simulator

    // What was already on its way is taken in; after that the dead line gives nothing.
    TickUntil([] { return false; }, 5);
    const std::string taken = dlg.m_strTestText;
    EXPECT_TRUE(StartsWith(taken, atHangUp));
    const int received = dlg.m_nRxBytes;
    TickUntil([] { return false; }, 2 * kTicksPerSecond);
    EXPECT_EQ(dlg.m_nRxBytes, received);
    EXPECT_EQ(dlg.m_strTestText, taken);
    EXPECT_EQ(dlg.m_bMeasuring, 1);
    EXPECT_TRUE(services.messages.empty());

    dlg.OnButtonClose();
    SimulatorProcess second;
    Connect(second);
    // The stopped instrument's state reply ends the paused run; the records stay.
    ASSERT_TRUE(TickUntil([&] { return !dlg.m_bMeasuring; }, 3 * kTicksPerSecond));
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_TRUE(StartsWith(dlg.m_strTestText, taken));
    EXPECT_TRUE(services.messages.empty());
}

} // namespace
