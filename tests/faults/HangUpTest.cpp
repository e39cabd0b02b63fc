#include "LineLostMessage.h"
#include "engine/Format.h"
#include "faults/RunFixture.h"
#include "support/SocketActivations.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <QEvent>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

namespace {

// The state a lost line leaves: closed, the ticks stopped, the run over, and the controls to
// open a line again at hand.
void ExpectLineDropped(const CKestoDlg& dlg) {
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReceiveTimer));
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(dlg.m_strState, "Stop");
    for (const int id : {IDC_COMBO_PORT, IDC_COMBO_RATE, IDC_BUTTON_OPEN, IDC_BUTTON_START,
                         IDC_BUTTON_SAVE, IDC_EDIT_INTERVAL})
        EXPECT_TRUE(dlg.IsControlEnabled(id)) << "control " << id;
}

using HangUpTest = RunTest;

TEST_F(HangUpTest, LostLineEndsTheRunOnceKeepingEveryRecord) {
    StartRun();
    RunSeconds(3);
    Settle();
    ASSERT_EQ(RecordLines(dlg), 3);
    const std::string taken = dlg.m_strTestText;
    const int ticks = dlg.m_nTicks;
    peer.closeMaster();

    dlg.OnTimer(1); // the tick that meets the dead line
    EXPECT_EQ(services.messages, std::vector<std::string>{kLineLost});
    ExpectLineDropped(dlg);
    EXPECT_EQ(dlg.m_strTestText, taken);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TEST), taken + "\r\n");
    EXPECT_EQ(dlg.m_strElapsed, Format("%.1f", ticks * 0.1)); // the run's length
    EXPECT_EQ(dlg.m_nRecordCount, 3); // no result poll went into the dead line
    // A bare pseudo-terminal's number goes to whoever opens the next one: never watched for.
    EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));

    // Late ticks find a closed port and a finished run: no second message, nothing spent.
    for (int tick = 0; tick < 2 * kTicksPerSecond; ++tick)
        dlg.OnTimer(1);
    EXPECT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(dlg.m_nRecordCount, 3);
    EXPECT_EQ(dlg.m_strTestText, taken);
}

TEST_F(HangUpTest, LostLineWhileIdleSaysSoOnceAndLeavesTheEventLoopQuiet) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over; // the read-back chain is over; no run
    dlg.m_strElapsed = "12.3";
    peer.closeMaster();
    SocketActivations activations;
    // About ten ticks of the real timer: the first one meets the dead line.
    RunEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(services.messages, std::vector<std::string>{kLineLost});
    ExpectLineDropped(dlg);
    EXPECT_EQ(dlg.m_strElapsed, "12.3"); // no run was going on
    EXPECT_LT(activations.count, 10);
}

} // namespace
