/*
 * Drives the dialog's timer handlers by hand and compares the exact bytes it sends, so that the
 * timing of the measurement cycle is checked without waiting for a clock. Timer 1 carries a run:
 * ten ticks make a second, in which the state, the voltage and, when due, the result are asked
 * for, and a later tick takes in the reply. Timer 2 carries the restore chain, one command a tick.
 * The tests read the wire after pressing Start and before counting ticks, because what they read
 * is compared from its first byte on.
 */
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

namespace {

// The measurement cycle and the restore chain, ticks delivered directly.
class CycleTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Connect();
        // Set after Connect, so that a test's first tick already belongs to the chain it is about.
        dlg.m_nReadbackStep = ReadbackStep::Over; // the read-back chain is over
    }
};

TEST_F(CycleTest, EachSecondAsksStateAtTickThreeVoltageAtFiveAndResultAtTheEnd) {
    dlg.m_bIntervalEnable = 1;
    // With false, UpdateData carries the members to the controls, as in MFC, so the check box
    // agrees with the member before Start is pressed.
    dlg.UpdateData(false);
    PressStart();
    EXPECT_EQ(Wire(8), ":START\r\n");
    for (int tick = 1; tick <= 10; ++tick) {
        dlg.OnTimer(1);
        if (tick == 3 || tick == 5) {
            EXPECT_EQ(dlg.m_nExpect, tick == 3 ? ReplyKind::State : ReplyKind::VMonitor);
        }
    }
    // Each of the ten ticks sends something: ticks 3, 5 and 10 a query, the other seven a bare
    // line end.
    const std::string second = "\r\n\r\n:STATE?\r\n\r\n:VMONITOR?\r\n\r\n\r\n\r\n\r\n:RRESULT?\r\n";
    EXPECT_EQ(Wire(second.size()), second);
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::Result);
    // The record is counted and stamped when the query goes out, before there is any reply.
    EXPECT_EQ(dlg.m_nRecordCount, 1);
    EXPECT_EQ(dlg.m_strDate, "210703,");
    EXPECT_EQ(dlg.m_strTime, "09:05:07,");
    EXPECT_EQ(dlg.m_strElapsed, "1.0");
    // The record line comes with the reply, numbered and stamped as the query was.
    peer.deliver("2.500E+09\r\n");
    // A delivered reply has no effect until the next tick takes it in.
    dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_strTestText, "    1,210703,09:05:07,2.500E+09\r\n");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TEST), "    1,210703,09:05:07,2.500E+09\r\n\r\n");
}

TEST_F(CycleTest, IntervalThreePollsTheResultEveryThirtyTicks) {
    dlg.m_bIntervalEnable = 1;
    dlg.m_nInterval = 3;
    dlg.UpdateData(false);
    PressStart();
    Wire(8);
    std::vector<int> resultTicks;
    for (int tick = 1; tick <= 90; ++tick) {
        // The count goes up in the tick that sends the poll, so comparing it before and after
        // shows which tick polled, with no reply needed.
        const int before = dlg.m_nRecordCount;
        dlg.OnTimer(1);
        if (dlg.m_nRecordCount != before)
            resultTicks.push_back(tick);
    }
    EXPECT_EQ(resultTicks, (std::vector<int>{30, 60, 90}));
    // Nine seconds: each asks state and voltage; six end with a bare line end, three with the
    // result poll.
    const std::string line = Wire(6 * (8 * 2 + 9 + 12) + 3 * (7 * 2 + 9 + 12 + 11));
    // The line above took 6 × 37 + 3 × 46 = 360 bytes; an empty wire now proves that the nine
    // seconds sent no more than that.
    EXPECT_EQ(WireNow(), "");
    size_t results = 0;
    for (size_t at = line.find(":RRESULT?"); at != std::string::npos;
         at = line.find(":RRESULT?", at + 1))
        ++results;
    EXPECT_EQ(results, 3u);
}

TEST_F(CycleTest, PollingOffMakesNoRecordsAndSendsNothingAtIntervalTicks) {
    dlg.m_bIntervalEnable = 0;
    PressStart();
    Wire(8);
    for (int tick = 1; tick <= 10; ++tick)
        dlg.OnTimer(1);
    // Ten ticks, the tenth silent: seven bare line ends and the two queries.
    EXPECT_EQ(Wire(7 * 2 + 9 + 13), "\r\n\r\n:STATE?\r\n\r\n:VMONITOR?\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(WireNow(), "");
    // With polling off the tenth tick neither counts a record nor sends a line end, unlike a tenth
    // tick with polling on that is merely not due.
    EXPECT_EQ(dlg.m_nRecordCount, 0);
    EXPECT_EQ(dlg.m_nSendKind, SendKind::ResultPoll);
    EXPECT_TRUE(dlg.m_strTestText.empty());
}

TEST_F(CycleTest, BusyLineHoldsTheStatePollButNotTheResultPoll) {
    dlg.m_bIntervalEnable = 1;
    dlg.UpdateData(false);
    PressStart();
    Wire(8);
    dlg.OnTimer(1);
    dlg.OnTimer(1);
    peer.deliver("1"); // half a reply: the line is busy
    dlg.OnTimer(1);    // tick 3: the state query waits for an idle line
    // The expected reply is already State although the query itself has been held back.
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::State);
    for (int tick = 4; tick <= 10; ++tick)
        dlg.OnTimer(1);
    // Ticks 1 and 2 give two line ends, ticks 3 to 9 nothing while the half reply is pending, and
    // tick 10 sends the result poll all the same: 4 + 11 bytes.
    EXPECT_EQ(Wire(2 * 2 + 11), "\r\n\r\n:RRESULT?\r\n");
}

TEST_F(CycleTest, StartLocksFortyControlsAndTheEndOfTheRunUnlocksThem) {
    PressStart();
    int locked = 0;
    for (const framework::TemplateControl& entry : dlg.Template().controls)
        if (entry.id > 0 && !dlg.IsControlEnabled(entry.id))
            ++locked;
    EXPECT_EQ(locked, 40 + 3); // and the three that are always disabled
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_STOP));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_CLOSE));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_CHECK_SEND));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_CLEAR_LOG));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_PANEL));
    // The displayed state comes from the instrument's reply, and none has arrived yet, so it still
    // reads Stop while the run is already on.
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_EQ(dlg.m_bMeasuring, 1);
}

TEST_F(CycleTest, StopAsksTheStateAndTheRunEndsOnlyOnItsReply) {
    PressStart();
    Wire(8);
    for (int tick = 1; tick <= 25; ++tick)
        dlg.OnTimer(1);
    // Clears away what the 25 ticks sent, so that the next read begins with the stop command.
    WireNow();
    dlg.OnButtonStop();
    EXPECT_EQ(Wire(7 + 10), ":STOP\r\n:STATE?\r\n");
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::State);
    // Pressing Stop does not end the run by itself; the measuring flag falls when the reply 0 has
    // been taken in by a tick.
    EXPECT_EQ(dlg.m_bMeasuring, 1);
    peer.deliver("0\r\n");
    dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    // 25 ticks are 2.5 s; the tick that takes in the reply adds nothing to the elapsed time.
    EXPECT_EQ(dlg.m_strElapsed, "2.5");
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_START));
}

TEST_F(CycleTest, AnIntervalBelowOnePollsEverySecond) {
    dlg.m_bIntervalEnable = 1;
    dlg.UpdateData(false);
    PressStart();
    // Set after Start and without UpdateData, so the cycle meets the bad value in the member
    // itself. It must then poll every ten ticks: 20 ticks give two records, and ten more at -5
    // give the third.
    dlg.m_nInterval = 0; // refused by the box, kept in the member
    for (int tick = 1; tick <= 20; ++tick)
        dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_nRecordCount, 2);
    dlg.m_nInterval = -5;
    for (int tick = 1; tick <= 10; ++tick)
        dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_nRecordCount, 3);
}

TEST_F(CycleTest, RestoreSendsTwentyCommandsInOrderThenSaysItEndedOnce) {
    dlg.m_strVoltage = "500";
    // Stored in lower case but expected on the wire as CUR2MA.
    dlg.m_strRange = "cur2ma";
    dlg.m_strDarPiIrt = "PI";
    dlg.m_strMeaMode = "CONTINUE";
    dlg.m_strAlarmMode = "OFF";
    dlg.m_strSpeed = "SLOW";
    dlg.m_strShort = "OFF";
    dlg.m_strDataOut = "OFF";
    dlg.m_strKeyBeep = "ON";
    dlg.m_strKeyLock = "OFF";
    dlg.m_strDouble = "ON";
    dlg.m_strSwMode = "TRIGGER";
    dlg.m_strExTest = "FAST";
    dlg.m_strInterLock = "OFF";
    dlg.m_strAnalog = "FULL";
    dlg.m_strUpper = "10.00";
    // Below a thousandth of a megohm, so it goes out as 0.00, while the upper limit of 10.00 keeps
    // its text and gains E+06.
    dlg.m_strLower = "0.0009";
    dlg.m_strMeasureTime = "60.00";
    dlg.m_strDelayTime = "";
    dlg.m_strShortTime = "0.50";
    // Any value but zero should mean ON; 7 shows that the test is not for 1.
    dlg.m_bHeader = 7;
    // The chain starts at 0, and the step then equals the number of commands sent.
    dlg.m_nRestoreStep = 0;
    dlg.SetTimer(2, 300); // as RESTORE... starts it once the file is read
    const std::string expected =
        ":VOLTAGE 500\r\n:RANGE CUR2MA\r\n:DPI PI\r\n:MODE CONTINUE\r\n:ALARM OFF\r\n"
        ":SPEED SLOW\r\n:SHORT OFF\r\n:OUT OFF\r\n:BEEPER ON\r\n:KLOCK OFF\r\n"
        ":SWITCH TRIGGER\r\n:TSIGNAL FAST\r\n:ILOCK OFF\r\n:ANALOG FULL\r\n"
        ":UPPER 10.00E+06\r\n:LOWER 0.00\r\n:MTIMER 60.00\r\n:DTIMER \r\n:STIMER 0.50\r\n"
        ":HEADER ON\r\n";
    for (int tick = 1; tick <= 20; ++tick) {
        dlg.OnTimer(2);
        EXPECT_EQ(dlg.m_nRestoreStep, tick);
    }
    EXPECT_EQ(Wire(expected.size()), expected);
    EXPECT_TRUE(services.messages.empty());
    // The tick after the twentieth command sends nothing: it shows the message and stops the
    // timer, which keeps the message from coming again.
    dlg.OnTimer(2);
    EXPECT_EQ(services.messages, std::vector<std::string>{"Restore Parameters End!"});
    EXPECT_EQ(dlg.m_nRestoreStep, 21);
    EXPECT_FALSE(dlg.IsTimerRunning(2));
    EXPECT_EQ(WireNow(), "");
    EXPECT_EQ(dlg.m_strLog, expected); // operator's kind: echoed with Send on
}

TEST_F(CycleTest, RestoreLimitsTakeTheZeroFormBelowAThousandthOfAMegohm) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.00", ":UPPER 10.00E+06\r\n"}, {"0.0009", ":UPPER 0.00\r\n"},
        {"-5", ":UPPER 0.00\r\n"},         {"", ":UPPER 0.00\r\n"},
        {"abc", ":UPPER 0.00\r\n"},        {"0.001", ":UPPER 0.001E+06\r\n"},
    };
    for (const auto& [text, command] : cases) {
        dlg.m_strUpper = text;
        // Step 15 is the upper limit's place in the chain, so a single command can be tried
        // without running the fourteen before it.
        dlg.m_engine.RestoreSettingsStep(15);
        EXPECT_EQ(Wire(std::strlen(command)), command) << text;
    }
    // Zero is the counterpart of the 7 above and gives OFF; the header is the last of the twenty
    // steps.
    dlg.m_bHeader = 0;
    dlg.m_engine.RestoreSettingsStep(20);
    EXPECT_EQ(Wire(13), ":HEADER OFF\r\n");
}

} // namespace
