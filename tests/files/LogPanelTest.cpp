/*
 * Checks what the dialog writes to its log box, both in the member m_strLog and in the control
 * that displays it. The exchange tests start from an idle connection, issue a command or query,
 * hand reply bytes to the far end of the line, and tick timer 1 by hand until the dialog has taken
 * them in. Waiting on the dialog's own members, not on a number of ticks, keeps the tests
 * independent of how the bytes are split between reads. The remaining tests click the check boxes
 * and look at the flags, the log and the bytes written.
 */
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr auto kTickLimit = std::chrono::seconds(2);

class LogPanelTest : public ControllerTest {
protected:
    // Connected, with the read-back chain that follows OPEN already over.
    void ConnectIdle() {
        Connect();
        // Set by hand so that the chain's own queries don't mix with the exchange under test, on
        // the wire or in the log.
        dlg.m_nReadbackStep = ReadbackStep::Over;
    }
    // Delivers ticks of timer 1 until `done` holds or a bounded wait runs out.
    bool TickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kTickLimit;
        // A tick comes before each check, and `done` runs once per tick. It isn't asked again
        // after the deadline, which matters for a predicate that also answers polls.
        while (std::chrono::steady_clock::now() < deadline) {
            dlg.OnTimer(1);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The operator types a command into the command box and presses SEND.
    void TypeAndSend(const std::string& command) {
        dlg.SetDlgItemText(IDC_COMBO_COMMAND, command);
        dlg.OnButtonSend();
    }
    // The operator clicks a check box: it changes its own mark, then its handler runs.
    void Click(int id, void (CKestoDlg::*handler)()) {
        dlg.CheckDlgButton(id, !dlg.IsDlgButtonChecked(id));
        (dlg.*handler)();
    }
    // The voltage reply has been interpreted and its line end taken in.
    bool VoltageAnswered() const { return dlg.m_strVoltage == "500" && dlg.m_bReplyDone; }
};

// One exchange made on the operator's behalf, and what the log keeps of it.
struct Exchange {
    const char* name;
    bool fromCommandBox; // else a read-back query
    // 1 leaves the option as the dialog starts, 0 clicks it off; the same holds for `receive`.
    int send;
    int receive;
    // Expected on the line whatever the options are, since they govern the log and not the
    // sending.
    std::string wire;
    std::string log;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const Exchange& exchange, std::ostream* out) {
    *out << exchange.name;
}

class LoggedExchangeTest : public LogPanelTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(LoggedExchangeTest, TheOptionsChooseWhatIsLogged) {
    const Exchange& exchange = GetParam();
    ConnectIdle();
    // Both options start ticked, so a click is made only for 0; clicking for 1 would turn the
    // option off.
    if (!exchange.send)
        Click(IDC_CHECK_SEND, &CKestoDlg::OnCheckSend);
    if (!exchange.receive)
        Click(IDC_CHECK_RECEIVE, &CKestoDlg::OnCheckReceive);

    // The two paths differ on the wire: the typed :volt? goes out in capitals as :VOLT? and line
    // end, 8 bytes, while step 3 writes :VOLTAGE? and line end, 11 bytes.
    if (exchange.fromCommandBox)
        TypeAndSend(":volt?");
    else
        dlg.m_engine.QuerySettingsStep(3);
    EXPECT_EQ(Wire(exchange.wire.size()), exchange.wire);
    peer.deliver("500\r\n");
    ASSERT_TRUE(TickUntil([this] { return VoltageAnswered(); }));

    EXPECT_EQ(dlg.m_strLog, exchange.log);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOG), exchange.log);
}

// In CommandReceiveOnly, for example, Send is clicked off, :VOLT? still reaches the instrument,
// and the log holds just the 500 reply.
INSTANTIATE_TEST_SUITE_P(
    LogPanel, LoggedExchangeTest,
    ::testing::Values(
        Exchange{"CommandSendAndReceive", true, 1, 1, ":VOLT?\r\n", ":VOLT?\r\n500\r\n"},
        Exchange{"CommandReceiveOnly", true, 0, 1, ":VOLT?\r\n", "500\r\n"},
        Exchange{"CommandSendOnly", true, 1, 0, ":VOLT?\r\n", ":VOLT?\r\n"},
        Exchange{"CommandNeither", true, 0, 0, ":VOLT?\r\n", ""},
        Exchange{"QuerySendAndReceive", false, 1, 1, ":VOLTAGE?\r\n", ":VOLTAGE?\r\n500\r\n"},
        Exchange{"QueryReceiveOnly", false, 0, 1, ":VOLTAGE?\r\n", "500\r\n"}),
    [](const ::testing::TestParamInfo<Exchange>& info) { return info.param.name; });

TEST_F(LogPanelTest, ARunsPollsAndTheirRepliesAreNeverLogged) {
    ConnectIdle();
    TypeAndSend(":volt?"); // the last operator command before the run
    peer.deliver("500\r\n");
    ASSERT_TRUE(TickUntil([this] { return VoltageAnswered(); }));
    // Empties the log of the operator's exchange, so the check at the end sees only what the run
    // adds.
    dlg.OnButtonClearLog();

    dlg.CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 1); // START collects it
    WireNow();                                        // the operator's command, sent already
    PressStart();
    // The instrument answers every poll of the run.
    const auto answerPolls = [this] {
        // WireNow takes the bytes off the line, so each poll is answered once; the replies are
        // read on a later tick, and the predicate needs several rounds to hold.
        const std::string wire = WireNow();
        if (wire.find(":STATE?") != std::string::npos)
            peer.deliver("1\r\n");
        if (wire.find(":VMONITOR?") != std::string::npos)
            peer.deliver("250.0\r\n");
        if (wire.find(":RRESULT?") != std::string::npos)
            peer.deliver("2.500E+09\r\n");
        return dlg.m_strState == "Test" && dlg.m_strVMonitor == "250.0" &&
               dlg.m_strResult == "2.500E+09";
    };
    ASSERT_TRUE(TickUntil(answerPolls));

    EXPECT_EQ(dlg.m_strLog, "");
    // Shows that the replies did arrive: the result went into the test record while the log stayed
    // empty.
    EXPECT_NE(dlg.m_strTestText.find("2.500E+09"), std::string::npos);
}

TEST_F(LogPanelTest, OnlyTheReadThatEndsAReplyIsLoggedNotTheLineFeedAfterIt) {
    ConnectIdle();
    TypeAndSend(":volt?");
    EXPECT_EQ(Wire(8), ":VOLT?\r\n");
    peer.deliver("500\r");
    ASSERT_TRUE(TickUntil([this] { return dlg.m_strVoltage == "500"; }));
    EXPECT_EQ(dlg.m_strLog, ":VOLT?\r\n500\r");

    peer.deliver("\n");
    // The value is already 500 here, so this wait rests on m_bReplyDone alone.
    ASSERT_TRUE(TickUntil([this] { return VoltageAnswered(); }));
    EXPECT_EQ(dlg.m_strLog, ":VOLT?\r\n500\r");
}

TEST_F(LogPanelTest, ClearWhileAReplyArrivesStartsTheLogAgainWithItsRest) {
    ConnectIdle();
    TypeAndSend(":volt?");
    peer.deliver("50");
    // Both bytes are in the receive buffer but no line end is, so the reply is still open when the
    // log is cleared.
    ASSERT_TRUE(TickUntil([this] { return dlg.m_nRxLen == 2; }));
    EXPECT_EQ(dlg.m_strLog, ":VOLT?\r\n50");

    dlg.OnButtonClearLog();
    EXPECT_EQ(dlg.m_strLog, "");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOG), "");

    peer.deliver("0\r\n");
    // The voltage still becomes 500, from the 50 before the clear and the 0 after it: clearing the
    // log leaves the receive buffer alone.
    ASSERT_TRUE(TickUntil([this] { return VoltageAnswered(); }));
    EXPECT_EQ(dlg.m_strLog, "0\r\n");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOG), "0\r\n");
}

TEST_F(LogPanelTest, HeaderSwitchesTheFlagAndSendsItsCommandWhenThePortIsOpen) {
    const struct {
        const char* name;
        bool connected;
        std::string wire;
    } cases[] = {
        // First, while the port has never been opened: nothing reaches the instrument.
        {"port closed", false, ""},
        {"port open", true, ":HEADER ON\r\n:HEADER OFF\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connected)
            ConnectIdle();
        // Empties the box as well as the member, so text found in the box later can only come from
        // the clicks.
        dlg.m_strLog.clear();
        dlg.UpdateData(false);
        // A marker value: the header command must leave the awaited reply kind as it was, which is
        // checked after both clicks.
        dlg.m_nExpect = ReplyKind::Voltage;

        Click(IDC_CHECK_HEADER, &CKestoDlg::OnCheckHeader);
        EXPECT_EQ(dlg.m_bHeader, 1);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_HEADER), 1);
        EXPECT_EQ(dlg.m_strLog, ":HEADER ON\r\n");
        // The echo shows at the next transfer to the controls, not at once.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOG), "");

        Click(IDC_CHECK_HEADER, &CKestoDlg::OnCheckHeader);
        EXPECT_EQ(dlg.m_bHeader, 0);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_HEADER), 0);
        EXPECT_EQ(dlg.m_strLog, ":HEADER ON\r\n:HEADER OFF\r\n");

        EXPECT_EQ(dlg.m_nExpect, ReplyKind::Voltage);
        EXPECT_EQ(dlg.m_nSendKind, SendKind::Operator);
        // Takes the expected number of bytes, then adds whatever else is there, so a surplus
        // command fails the comparison too.
        const std::string wire = Wire(c.wire.size());
        EXPECT_EQ(wire + WireNow(), c.wire);
    }
}

TEST_F(LogPanelTest, SendAndReceiveTogglesShowEveryMember) {
    const struct {
        const char* name;
        int id;
        void (CKestoDlg::*handler)();
        int CKestoDlg::*member;
    } cases[] = {
        {"Send", IDC_CHECK_SEND, &CKestoDlg::OnCheckSend, &CKestoDlg::m_bSend},
        {"Receive", IDC_CHECK_RECEIVE, &CKestoDlg::OnCheckReceive, &CKestoDlg::m_bReceive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put in the member only; finding it in the box after the click proves that the handler
        // transfers the members to the controls, unlike the header's.
        dlg.m_strLog = std::string(c.name) + "\r\n"; // not yet shown
        Click(c.id, c.handler);
        EXPECT_EQ(dlg.*c.member, 0);
        EXPECT_EQ(dlg.IsDlgButtonChecked(c.id), 0);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOG), dlg.m_strLog);

        Click(c.id, c.handler);
        EXPECT_EQ(dlg.*c.member, 1);
        EXPECT_EQ(dlg.IsDlgButtonChecked(c.id), 1);
    }
}

} // namespace
