/*
 * Plays the instrument's side of the serial line and steps the controller's timer handler by hand,
 * to pin down how replies are received, split and turned into settings. A tick takes what has
 * arrived and, while the read-back chain runs, sends the next query if the line is free. How a
 * reply is read depends on m_nExpect, the kind left by the last command. Tests about a single
 * reply therefore first set the chain to Over, which keeps its queries from replacing the kind.
 */
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

namespace {

// The read-back queries in the order the chain sends them after OPEN.
const char* const kReadbackQueries[] = {
    "*IDN?\r\n",    ":OUT?\r\n",     ":VOLTAGE?\r\n", ":RANGE?\r\n",  ":DPI?\r\n",   ":MODE?\r\n",
    ":ALARM?\r\n",  ":SPEED?\r\n",   ":SHORT?\r\n",   ":BEEPER?\r\n", ":KLOCK?\r\n", ":DOUBLE?\r\n",
    ":SWITCH?\r\n", ":TSIGNAL?\r\n", ":ILOCK?\r\n",   ":ANALOG?\r\n", ":UPPER?\r\n", ":LOWER?\r\n",
    ":MTIMER?\r\n", ":DTIMER?\r\n",  ":STIMER?\r\n",  ":HEADER?\r\n",
};
// What a scripted instrument answers to each of them.
const char* const kReadbackAnswers[] = {
    "TELKOR,ST5520,000123,1.00\r\n",
    "OFF\r\n",
    "500\r\n",
    "CUR2MA\r\n",
    "PI\r\n",
    "PASSSTOP\r\n",
    "FAIL\r\n",
    "FAST\r\n",
    "ON\r\n",
    "OFF\r\n",
    "ON\r\n",
    "OFF\r\n",
    "TRIGGER\r\n",
    "FAST\r\n",
    "ON\r\n",
    "EACH\r\n",
    "1.000E+08\r\n",
    "2.500E+06\r\n",
    "60.0\r\n",
    "2\r\n",
    "0.50\r\n",
    "ON\r\n",
};

class ReceiveTest : public ControllerTest {
protected:
    // Calling the handler directly makes each poll of the line happen at a known point of the
    // test.
    void Tick() { dlg.OnTimer(1); }
    std::string Query(const char* expected) { return Wire(std::strlen(expected)); }
};

// The answer delivered in one pass is taken by the tick of the next, which then sends the
// following query: the second tick reads the identity and asks :OUT?. That is why the last answer
// needs a tick of its own after the loop.
TEST_F(ReceiveTest, ReadbackChainAsksEverySettingInOrderOnePerTick) {
    Connect();
    for (size_t step = 0; step < std::size(kReadbackQueries); ++step) {
        Tick();
        ASSERT_EQ(Query(kReadbackQueries[step]), kReadbackQueries[step]) << "step " << step + 1;
        peer.deliver(kReadbackAnswers[step]);
    }
    Tick(); // takes the last answer
    Tick();
    EXPECT_EQ(WireNow(), "");
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    EXPECT_EQ(dlg.m_strInformation, "TELKOR,ST5520,000123,1.00");
    EXPECT_EQ(dlg.m_strDataOut, "OFF");
    EXPECT_EQ(dlg.m_strVoltage, "500");
    EXPECT_EQ(dlg.m_strRange, "CUR2MA");
    EXPECT_EQ(dlg.m_strDarPiIrt, "PI");
    EXPECT_EQ(dlg.m_strMeaMode, "PASSSTOP");
    EXPECT_EQ(dlg.m_strAlarmMode, "FAIL");
    EXPECT_EQ(dlg.m_strSpeed, "FAST");
    EXPECT_EQ(dlg.m_strShort, "ON");
    EXPECT_EQ(dlg.m_strKeyBeep, "OFF");
    EXPECT_EQ(dlg.m_strKeyLock, "ON");
    EXPECT_EQ(dlg.m_strDouble, "OFF");
    EXPECT_EQ(dlg.m_strSwMode, "TRIGGER");
    EXPECT_EQ(dlg.m_strExTest, "FAST");
    EXPECT_EQ(dlg.m_strInterLock, "ON");
    EXPECT_EQ(dlg.m_strAnalog, "EACH");
    // Limits are shown in millions with two decimals: 1.000E+08 becomes 100.00 and 2.500E+06
    // becomes 2.50.
    EXPECT_EQ(dlg.m_strUpper, "100.00");
    EXPECT_EQ(dlg.m_strLower, "2.50");
    // A reply with a point is brought to two decimals, 60.0 to 60.00, while the integer 2 below
    // stays as it came.
    EXPECT_EQ(dlg.m_strMeasureTime, "60.00");
    EXPECT_EQ(dlg.m_strDelayTime, "2");
    EXPECT_EQ(dlg.m_strShortTime, "0.50");
    EXPECT_EQ(dlg.m_bHeader, 1);
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_RANGE), "CUR2MA");
    EXPECT_EQ(dlg.ComboGetCurSel(IDC_COMBO_RANGE), 1);
    // The chain's traffic is the operator's kind, so the log shows it.
    EXPECT_NE(dlg.m_strLog.find(":HEADER?\r\nON\r\n"), std::string::npos);
}

// The step moves on with the tick whether or not its query could be sent, so a query that meets a
// half-received reply is not made up for later.
TEST_F(ReceiveTest, SplitReplySkipsTheNextQueryForGood) {
    Connect();
    for (size_t step = 0; step < 3; ++step) {
        Tick();
        Query(kReadbackQueries[step]);
        peer.deliver(kReadbackAnswers[step]);
    }
    Tick(); // step 4 asks the range
    ASSERT_EQ(Query(kReadbackQueries[3]), ":RANGE?\r\n");
    peer.deliver("CUR");
    Tick(); // half a reply: the DPI query of this tick is skipped
    EXPECT_EQ(WireNow(), "");
    peer.deliver("2MA\r\n");
    Tick(); // the reply completes; the MODE query goes out
    EXPECT_EQ(Query(kReadbackQueries[5]), ":MODE?\r\n");
    EXPECT_EQ(dlg.m_strRange, "CUR2MA");
    EXPECT_EQ(dlg.m_strDarPiIrt, "");
}

TEST_F(ReceiveTest, ReplySplitAcrossTwoReadsIsInterpretedOnceAtItsEnd) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over; // chain over
    dlg.m_nExpect = ReplyKind::Upper;
    peer.deliver("1.2");
    Tick();
    // The first half must not be stored: only the joined 1.2E+08 gives the right value, 120.00 in
    // millions.
    EXPECT_EQ(dlg.m_strUpper, "");
    peer.deliver("E+08\r\n");
    Tick();
    EXPECT_EQ(dlg.m_strUpper, "120.00");
}

TEST_F(ReceiveTest, SemicolonSeparatedValuesAreEachInterpretedWithTheSameKind) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    dlg.m_nExpect = ReplyKind::Stop;
    peer.deliver("0.5;0.7\r\n");
    Tick();
    EXPECT_EQ(dlg.m_strTestText, "0.5\r\n0.7\r\n");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TEST), "0.5\r\n0.7\r\n\r\n");
}

// CR and LF have separate jobs here: CR closes the text and has it interpreted, LF marks the reply
// as done and frees the line for the next query.
TEST_F(ReceiveTest, ReplyWithoutLineFeedKeepsTheLineBusy) {
    Connect();
    Tick();
    Query(kReadbackQueries[0]);
    peer.deliver("TELKOR,A,B,C\r");
    Tick();
    EXPECT_EQ(dlg.m_strDeviceId, "A_B");
    EXPECT_EQ(dlg.m_bReplyDone, 0);
    Tick();
    Tick();
    EXPECT_EQ(WireNow(), "");
    peer.deliver("\n");
    // This is the fifth tick since connecting, so the fifth query goes out; :OUT?, :VOLTAGE? and
    // :RANGE? fell on ticks when the line was still busy.
    Tick();
    EXPECT_EQ(Query(":DPI?\r\n"), ":DPI?\r\n"); // steps 3 and 4 were lost
}

TEST_F(ReceiveTest, SilentLineIsDroppedAtTheThirdTick) {
    Connect();
    Tick();
    Tick();
    EXPECT_EQ(Query("*IDN?\r\n:OUT?\r\n"), "*IDN?\r\n:OUT?\r\n");
    EXPECT_TRUE(services.messages.empty());
    Tick();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], "无响应，检查波特率设置和电缆连接和配置，请使用交叉线!");
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(1));
    EXPECT_EQ(dlg.m_nReadbackStep, ReadbackStep::Opened);
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_COMBO_PORT));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_COMBO_RATE));
    EXPECT_EQ(WireNow(), "");
}

// The same three ticks as on a silent line, but 2 + 3 bytes have come in by the third; neither a
// line end nor a meaningful reply is needed.
TEST_F(ReceiveTest, FiveBytesOfAnythingPassTheWatchdog) {
    Connect();
    Tick();
    peer.deliver("xy");
    Tick();
    peer.deliver("zzz");
    Tick();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(dlg.m_pCom->IsOpen());
}

TEST_F(ReceiveTest, OverlongLineNeverOverrunsAndTheNextLineReadsNormally) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    dlg.m_nExpect = ReplyKind::Voltage;
    const std::string flood(190, '9');
    for (int i = 0; i < 10; ++i) {
        peer.deliver(flood);
        Tick();
        ASSERT_LT(dlg.m_nRxLen, static_cast<int>(sizeof dlg.m_rxLine));
    }
    // The first line end closes the flood, and 250 then has to arrive as a line of its own.
    peer.deliver("\r\n250\r\n");
    Tick();
    EXPECT_EQ(dlg.m_nRxLen, 0);
    EXPECT_EQ(dlg.m_strVoltage, "250");
}

TEST_F(ReceiveTest, AtMost200BytesAreTakenPerTickAndTheRestWaits) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    dlg.m_nExpect = ReplyKind::Stop;
    std::string lines;
    // Counting from 100 keeps the number at three digits, so the lines are equally long and total
    // 30 × 9 = 270 bytes.
    for (int i = 0; i < 30; ++i)
        lines += "LINE" + std::to_string(100 + i) + "\r\n"; // 9 bytes each
    peer.deliver(lines);
    Tick();
    EXPECT_EQ(dlg.m_nRxBytes, 200);
    Tick();
    EXPECT_EQ(dlg.m_nRxBytes, 270);
    // 200 bytes end two bytes into the 23rd line, 22 × 9 being 198; thirty line ends show that the
    // cut line was joined up again.
    EXPECT_EQ(std::count(dlg.m_strTestText.begin(), dlg.m_strTestText.end(), '\n'), 30);
}

TEST_F(ReceiveTest, OperatorRepliesReachTheLogButOthersDoNot) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    dlg.m_strCommand = ":volt?";
    dlg.UpdateData(false);
    dlg.OnButtonSend();
    EXPECT_EQ(Query(":VOLT?\r\n"), ":VOLT?\r\n");
    // A short form's kind is its long form's plus FirstShortForm, and the reply still lands in the
    // same setting.
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::FirstShortForm + ReplyKind::Voltage);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_COMMAND), ":VOLT?");
    peer.deliver("500\r\n");
    Tick();
    EXPECT_EQ(dlg.m_strVoltage, "500");
    EXPECT_EQ(dlg.m_strLog, ":VOLT?\r\n500\r\n");
    peer.deliver("777\r\n"); // unasked: the last command's kind is no longer the operator's
    Tick();
    EXPECT_EQ(dlg.m_strLog, ":VOLT?\r\n500\r\n");
    EXPECT_EQ(dlg.m_strVoltage, "777"); // read with the kind still in force
}

// The caller's string is changed to capitals, but the added line end goes only to the wire and the
// log.
TEST_F(ReceiveTest, SendCommandUpperCasesAndEndsTheLineOnce) {
    Connect();
    std::string command = ":stat?";
    dlg.m_engine.SendCommand(command, SendKind::Operator);
    EXPECT_EQ(command, ":STAT?");
    std::string ended = ":volt 500\r\n";
    dlg.m_engine.SendCommand(ended, SendKind::Operator);
    std::string empty;
    dlg.m_engine.SendCommand(empty, SendKind::Cycle);
    EXPECT_EQ(Wire(24), ":STAT?\r\n:VOLT 500\r\n\r\n");
    // The empty command was sent as Cycle, so its line end reached the wire but not the log.
    EXPECT_EQ(dlg.m_strLog, ":STAT?\r\n:VOLT 500\r\n");
    EXPECT_EQ(dlg.m_nSendKind, SendKind::Cycle);
}

TEST_F(ReceiveTest, SendWithAnEmptyBoxSendsABareLineEnd) {
    Connect();
    dlg.m_strCommand.clear();
    dlg.UpdateData(false);
    dlg.OnButtonSend();
    EXPECT_EQ(Wire(2), "\r\n");
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::None);
    EXPECT_EQ(dlg.m_strLog, "\r\n");
}

TEST_F(ReceiveTest, OpenFailureSaysThePortIsAbsentOrBusy) {
    dlg.m_strPort = "/dev/kesto-no-such-port";
    dlg.OnButtonOpen();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], "串口不存在或者被占用");
    EXPECT_FALSE(dlg.IsTimerRunning(1));
}

TEST_F(ReceiveTest, CloseEmptiesTheSettingsAndSendsNothing) {
    Connect();
    dlg.m_strVoltage = "500";
    dlg.m_strInformation = "TELKOR,A,B,C";
    dlg.m_strLog = "kept";
    dlg.m_strState = "Test";
    // Disabled beforehand, so that the enabled state checked below can only come from closing.
    dlg.EnableControl(IDC_BUTTON_OPEN, false);
    dlg.OnButtonClose();
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(1));
    EXPECT_EQ(dlg.m_strVoltage, "");
    EXPECT_EQ(dlg.m_strInformation, "");
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_EQ(dlg.m_strLog, "kept");
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "");
    EXPECT_EQ(WireNow(), "");
}

} // namespace
