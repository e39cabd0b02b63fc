/*
 * Feeds single reply lines straight into the engine's parser and checks what each changes in the
 * dialog. The expected kind, set before the parse, picks the target, and the form of the text
 * decides whether it is taken; an unfit reply leaves the old value standing. Most cases need no
 * connection, as the helper fills the receive buffer itself. Those about the end of a run or the
 * identity check connect first, because there a reply also changes controls, the port or the
 * timer.
 */
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <cstring>

namespace {

constexpr int kShort = ReplyKind::FirstShortForm; // a short form reads like its long form

class ParseReplyTest : public ControllerTest {
protected:
    // Interprets one reply line (without its CR) as the controller does when its CR arrives.
    void Reply(int kind, const std::string& line) {
        // The expected kind is held in one byte, so a kind with the short-form offset added has to
        // stay below 256.
        dlg.m_nExpect = static_cast<std::uint8_t>(kind);
        const std::string withEnd = line + "\r";
        std::memcpy(dlg.m_rxLine, withEnd.data(), withEnd.size());
        // The length counts the CR, so \"500\" gives 4. No terminating zero is copied, which
        // leaves this count as the only mark of where the line ends.
        dlg.m_nRxLen = static_cast<int>(withEnd.size());
        dlg.m_engine.ParseReply();
    }
};

struct MemberCase {
    int kind;
    const char* reply;
    // A pointer to member lets one test body serve every text field in the table.
    std::string CKestoDlg::*member;
    // Rows whose reply is refused have the same non-empty text before and after, so a field
    // wrongly cleared shows up as well as one wrongly overwritten.
    const char* before;
    const char* after;
};

class ReplyToMemberTest : public ParseReplyTest,
                          public ::testing::WithParamInterface<MemberCase> {};

TEST_P(ReplyToMemberTest, UpdatesTheMemberOrLeavesIt) {
    const MemberCase& c = GetParam();
    dlg.*c.member = c.before;
    Reply(c.kind, c.reply);
    EXPECT_EQ(dlg.*c.member, c.after) << "kind " << c.kind << " reply " << c.reply;
}

// Limits arrive in units and are shown in millions with two decimals: 5.000E+08 becomes 500.00,
// while a zero becomes 0.0 and other plain numbers such as 0.5 or 7 are refused. A measure time
// with a decimal point gets two decimals (1.5 to 1.50), but a whole one stays as sent. Range names
// are turned to upper case. A state is taken from 1 to 3 here, and 4 or 10 leaves the old one. A
// header is skipped for a short kind, yet \":STAT 1\" under the long state kind changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplyToMemberTest,
    ::testing::Values(
        MemberCase{ReplyKind::Voltage, "500", &CKestoDlg::m_strVoltage, "", "500"},
        MemberCase{kShort + ReplyKind::Voltage, ":VOLT 500", &CKestoDlg::m_strVoltage, "", "500"},
        MemberCase{ReplyKind::Voltage, "500.0", &CKestoDlg::m_strVoltage, "25", "25"},
        MemberCase{ReplyKind::Range, "cur2ma", &CKestoDlg::m_strRange, "", "CUR2MA"},
        MemberCase{ReplyKind::Range, "2", &CKestoDlg::m_strRange, "AUTO", "AUTO"},
        MemberCase{ReplyKind::Speed, "FAST", &CKestoDlg::m_strSpeed, "", "FAST"},
        MemberCase{ReplyKind::MeasureTimer, "1.5", &CKestoDlg::m_strMeasureTime, "", "1.50"},
        MemberCase{ReplyKind::MeasureTimer, "60", &CKestoDlg::m_strMeasureTime, "", "60"},
        MemberCase{ReplyKind::MeasureTimer, "ON", &CKestoDlg::m_strMeasureTime, "7", "7"},
        MemberCase{ReplyKind::DelayTimer, "0.25", &CKestoDlg::m_strDelayTime, "", "0.25"},
        MemberCase{ReplyKind::DelayTimer, "3", &CKestoDlg::m_strDelayTime, "", "3"},
        MemberCase{ReplyKind::Lower, "5.000E+08", &CKestoDlg::m_strLower, "", "500.00"},
        MemberCase{ReplyKind::Lower, "0.00", &CKestoDlg::m_strLower, "1", "0.0"},
        MemberCase{ReplyKind::Lower, "0.5", &CKestoDlg::m_strLower, "1", "1"},
        MemberCase{ReplyKind::Lower, "7", &CKestoDlg::m_strLower, "1", "1"},
        MemberCase{ReplyKind::Upper, "1.000E+07", &CKestoDlg::m_strUpper, "", "10.00"},
        MemberCase{kShort + ReplyKind::Upper, "0.000", &CKestoDlg::m_strUpper, "3", "0.0"},
        MemberCase{ReplyKind::Mode, "PASSSTOP", &CKestoDlg::m_strMeaMode, "", "PASSSTOP"},
        MemberCase{ReplyKind::Alarm, "END", &CKestoDlg::m_strAlarmMode, "", "END"},
        MemberCase{ReplyKind::Short, "ON", &CKestoDlg::m_strShort, "", "ON"},
        MemberCase{ReplyKind::ShortTimer, "0.50", &CKestoDlg::m_strShortTime, "", "0.50"},
        MemberCase{ReplyKind::ShortTimer, "1", &CKestoDlg::m_strShortTime, "0.20", "0.20"},
        MemberCase{ReplyKind::Beeper, "OFF", &CKestoDlg::m_strKeyBeep, "", "OFF"},
        MemberCase{ReplyKind::Analog, "EACH", &CKestoDlg::m_strAnalog, "", "EACH"},
        MemberCase{ReplyKind::Switch, "TRIGGER", &CKestoDlg::m_strSwMode, "", "TRIGGER"},
        MemberCase{ReplyKind::TestSignal, "FAST", &CKestoDlg::m_strExTest, "", "FAST"},
        MemberCase{ReplyKind::InterLock, "ON", &CKestoDlg::m_strInterLock, "", "ON"},
        MemberCase{ReplyKind::KeyLock, "ON", &CKestoDlg::m_strKeyLock, "", "ON"},
        MemberCase{ReplyKind::Address, "ON", &CKestoDlg::m_strDouble, "", "ON"},
        MemberCase{ReplyKind::Out, "TYPE2", &CKestoDlg::m_strDataOut, "", "TYPE2"},
        MemberCase{ReplyKind::DarPiIrt, "IRT", &CKestoDlg::m_strDarPiIrt, "", "IRT"},
        MemberCase{ReplyKind::VMonitor, "500.2", &CKestoDlg::m_strVMonitor, "----", "500.2"},
        MemberCase{ReplyKind::VMonitor, "1000.0", &CKestoDlg::m_strVMonitor, "----", "1000.0"},
        MemberCase{ReplyKind::VMonitor, "10000.0", &CKestoDlg::m_strVMonitor, "----", "----"},
        MemberCase{ReplyKind::State, "1", &CKestoDlg::m_strState, "Stop", "Test"},
        MemberCase{kShort + ReplyKind::State, "2", &CKestoDlg::m_strState, "Stop", "Discharge"},
        MemberCase{ReplyKind::State, "3", &CKestoDlg::m_strState, "Stop", "Error"},
        MemberCase{ReplyKind::State, "4", &CKestoDlg::m_strState, "Test", "Test"},
        MemberCase{ReplyKind::State, "10", &CKestoDlg::m_strState, "Test", "Test"},
        MemberCase{ReplyKind::State, ":STAT 1", &CKestoDlg::m_strState, "Stop", "Stop"},
        MemberCase{ReplyKind::Result, "2.500E+09", &CKestoDlg::m_strResult, "", "2.500E+09"},
        MemberCase{ReplyKind::Result, "OVER", &CKestoDlg::m_strResult, "1.0E+06", "1.0E+06"},
        MemberCase{ReplyKind::Identity, "TELKOR,M1,S2,V3", &CKestoDlg::m_strInformation, "",
                   "TELKOR,M1,S2,V3"},
        MemberCase{ReplyKind::None, "500", &CKestoDlg::m_strVoltage, "25", "25"},
        MemberCase{ReplyKind::MeasureMonitor, "ON", &CKestoDlg::m_strVoltage, "25", "25"}));

// With no reply expected, only the token fields can show what was read. Integer, decimal and
// exponent forms each have a field of their own, and reading one form leaves the other two alone.
// After \"TEXT\" the 12 is still there, so a number in these fields may come from an earlier
// reply; an empty line sets all three to zero.
TEST_F(ParseReplyTest, TokenValuesKeepTheirLastValueAndAnEmptyTokenZeroesThem) {
    Reply(ReplyKind::None, "12");
    Reply(ReplyKind::None, "1.5");
    Reply(ReplyKind::None, "2E+3");
    EXPECT_EQ(dlg.m_nTokInt, 12);
    EXPECT_FLOAT_EQ(dlg.m_fTokDecimal, 1.5f);
    EXPECT_FLOAT_EQ(dlg.m_fTokExp, 2000.0f);
    Reply(ReplyKind::None, "TEXT");
    EXPECT_EQ(dlg.m_nTokInt, 12);
    Reply(ReplyKind::None, "");
    EXPECT_EQ(dlg.m_nTokType, 5);
    EXPECT_EQ(dlg.m_nTokInt, 0);
    EXPECT_EQ(dlg.m_fTokDecimal, 0.0f);
    EXPECT_EQ(dlg.m_fTokExp, 0.0f);
}

TEST_F(ParseReplyTest, HeaderReplyAcceptsOnAndOffInAnyCase) {
    Reply(ReplyKind::Header, "on");
    EXPECT_EQ(dlg.m_bHeader, 1);
    Reply(kShort + ReplyKind::Header, "OFF");
    EXPECT_EQ(dlg.m_bHeader, 0);
    // Set to on first, so that a refused word can be told from one read as off.
    dlg.m_bHeader = 1;
    Reply(ReplyKind::Header, "MAYBE");
    EXPECT_EQ(dlg.m_bHeader, 1);
}

struct TestPanelCase {
    int kind;
    const char* reply;
    int polling;
    const char* added; // what the Test panel gains
};

class TestPanelLineTest : public ParseReplyTest,
                          public ::testing::WithParamInterface<TestPanelCase> {};

TEST_P(TestPanelLineTest, AppendsLongOrStopLinesOnlyWithPollingOff) {
    const TestPanelCase& c = GetParam();
    dlg.m_bIntervalEnable = c.polling;
    // Text already in the panel shows that a line is appended and does not replace what was there.
    dlg.m_strTestText = "old\r\n";
    Reply(c.kind, c.reply);
    EXPECT_EQ(dlg.m_strTestText, std::string("old\r\n") + c.added);
}

// A stop reply is added whatever its length, even an empty one, which leaves a bare line end.
// State and voltage replies are added from seven characters on: \"1234567\" is, \"123456\" is not.
// The header counts towards that length but is not shown, so \":STAT 0\" has seven characters and
// adds just \"0\". With polling on, none of these lines is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestPanelLineTest,
    ::testing::Values(TestPanelCase{ReplyKind::Stop, "ANYTHING", 0, "ANYTHING\r\n"},
                      TestPanelCase{ReplyKind::Stop, "", 0, "\r\n"},
                      TestPanelCase{ReplyKind::Stop, "ANYTHING", 1, ""},
                      TestPanelCase{ReplyKind::State, "1234567", 0, "1234567\r\n"},
                      TestPanelCase{ReplyKind::State, "123456", 0, ""},
                      TestPanelCase{ReplyKind::State, ":STAT 0", 0, "0\r\n"},
                      TestPanelCase{ReplyKind::State, "1234567", 1, ""},
                      TestPanelCase{ReplyKind::VMonitor, "1.0E+09", 0, "1.0E+09\r\n"},
                      TestPanelCase{ReplyKind::VMonitor, "1.0E+09", 1, ""}));

TEST_F(ParseReplyTest, ResultWithPollingOnAppendsTheRecordLine) {
    dlg.m_bIntervalEnable = 1;
    dlg.m_nRecordCount = 3;
    // The date and time carry their own trailing commas; the record line joins them as they are,
    // after the number padded to five places.
    dlg.m_strDate = "210303,";
    dlg.m_strTime = "14:05:09,";
    Reply(ReplyKind::Result, "2.500E+09");
    EXPECT_EQ(dlg.m_strTestText, "    3,210303,14:05:09,2.500E+09\r\n");
    EXPECT_TRUE(dlg.m_bRecordsUnsaved);
    // With polling off a result still updates its member, but the record text must stay as it was.
    dlg.m_bIntervalEnable = 0;
    Reply(ReplyKind::Result, "3.0E+09");
    EXPECT_EQ(dlg.m_strResult, "3.0E+09");
    EXPECT_EQ(dlg.m_strTestText, "    3,210303,14:05:09,2.500E+09\r\n");
}

TEST_F(ParseReplyTest, StateZeroEndsTheRunAndUnlocksTheControls) {
    Connect();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    PressStart();
    // Checks that the start really locked the controls; otherwise finding them enabled at the end
    // would prove nothing.
    ASSERT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_START));
    // Ticks are tenths of a second, so 57 must be shown as 5.7. The end of the run clears the tick
    // count but keeps the record count.
    dlg.m_nTicks = 57;
    dlg.m_nRecordCount = 5;
    Reply(ReplyKind::State, "0");
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_EQ(dlg.m_strElapsed, "5.7");
    EXPECT_EQ(dlg.m_strVMonitor, "----");
    EXPECT_EQ(dlg.m_nTicks, 0);
    EXPECT_EQ(dlg.m_nRecordCount, 5);
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_START));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_COMBO_DOUBLE));
    // Reads the control as well as the member, to show that the value reached the screen.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_ELAPSED), "5.7");
}

struct IdentityCase {
    const char* reply;
    bool accepted;
    const char* deviceId;
};

class IdentityTest : public ParseReplyTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityTest, DecidesTheConnectionOnlyWhileItIsChecked) {
    Connect();
    // At this step the identity reply decides whether the connection stands; the later test uses
    // step 5, where it no longer does.
    dlg.m_nReadbackStep = 2;
    Reply(ReplyKind::Identity, GetParam().reply);
    // The text is kept for display even when the instrument is refused.
    EXPECT_EQ(dlg.m_strInformation, GetParam().reply);
    if (GetParam().accepted) {
        EXPECT_EQ(dlg.m_strDeviceId, GetParam().deviceId);
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_COMBO_PORT));
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_COMBO_RATE));
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
        EXPECT_TRUE(dlg.m_pCom->IsOpen());
        EXPECT_TRUE(services.messages.empty());
    } else {
        // A refusal undoes the connection: port closed, receive timer stopped, read-back step at
        // zero and no device id, with a single message to the user.
        EXPECT_FALSE(dlg.m_pCom->IsOpen());
        EXPECT_FALSE(dlg.IsTimerRunning(1));
        EXPECT_EQ(dlg.m_nReadbackStep, 0);
        EXPECT_TRUE(dlg.m_strDeviceId.empty());
        ASSERT_EQ(services.messages.size(), 1u);
        // The message says that the reply was wrong and asks the user to check the baud rate and
        // the cable.
        EXPECT_EQ(services.messages[0], "返回错误，检查波特率设置和电缆连接!");
    }
}

// The maker's name must match in full and be followed by a comma, so \"TELKOR\" alone and
// \"TELKORX\" are both refused. The device id joins the second and third fields with an
// underscore, and a field counts only if a comma closes it: \"TELKOR,M1,S2\" gives \"M1_\" and
// \"TELKOR,M1\" gives just \"_\".
INSTANTIATE_TEST_SUITE_P(Cases, IdentityTest,
                         ::testing::Values(IdentityCase{"TELKOR,M1,S2,V3", true, "M1_S2"},
                                           IdentityCase{"TELKOR,M1,S2", true, "M1_"},
                                           IdentityCase{"TELKOR,M1", true, "_"},
                                           IdentityCase{"TELKOR", false, ""},
                                           IdentityCase{"ACME,M1,S2,V3", false, ""},
                                           IdentityCase{"TELKORX,M1,S2,V3", false, ""}));

TEST_F(ParseReplyTest, LaterIdentityOnlyUpdatesInformation) {
    Connect();
    dlg.m_nReadbackStep = 5;
    // A maker that would be refused during the check leaves the port open here and raises no
    // message.
    Reply(ReplyKind::Identity, "ACME,1,2,3");
    EXPECT_EQ(dlg.m_strInformation, "ACME,1,2,3");
    EXPECT_TRUE(dlg.m_pCom->IsOpen());
    EXPECT_TRUE(services.messages.empty());
}

} // namespace
