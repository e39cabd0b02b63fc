/*
 * Drives the drop-down choices and the Enable box as an operator would and compares everything
 * that follows: the bytes at the far end of the line, the member, the log and the messages. Pick
 * raises the same signal a user's choice does, and the window's handler does the rest. Tests that
 * read bytes through WrittenSoFar call Connect first, while the others leave the port closed and
 * look at members, log or messages. The Enable tests set the data-out member directly or by a
 * pick, then click the box and check that the member and the mark on screen agree.
 */
#include "engine/ReplyKinds.h"
#include "settings/WrittenLine.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Compared whole with the text the window shows, so a change of wording there has to be made here
// too.
const char kOutMustBeOff[] = "The 'OUT' Item Shouled Be Set to 'OFF'!";

class ChoiceTest : public ControllerTest {
protected:
    QComboBox* Combo(int id) { return dlg.Item<QComboBox>(id); }

    // Gives -1 when the list has no such item. Pick checks for that before it uses the index.
    int IndexOf(int combo, const std::string& item) {
        return Combo(combo)->findText(QString::fromStdString(item), Qt::MatchExactly);
    }

    // Picks an item from the drop-down list as the list does: the item becomes current, then the
    // combo announces the pick, which the window routes to the choice's handler.
    void Pick(int combo, const std::string& item) {
        const int index = IndexOf(combo, item);
        // A failed ASSERT leaves only Pick, not the test that called it, so after a missing item
        // the test runs on with nothing picked.
        ASSERT_GE(index, 0) << item;
        Combo(combo)->setCurrentIndex(index);
        // Qt emits activated only for a user's choice; setCurrentIndex alone would change the item
        // without reaching the handler.
        emit Combo(combo)->activated(index);
    }

    // click() flips the mark before the clicked signal goes out, so a handler that refuses has to
    // take the mark off again.
    void ClickEnable() { dlg.Item<QCheckBox>(IDC_CHECK_INTERVAL_ENABLE)->click(); }
};

// ---------------------------------------------------------------- the fifteen choices

struct ChoiceCase {
    const char* name;
    int combo;
    // A pointer to member lets the single test body read whichever field belongs to the case.
    std::string CKestoDlg::*member;
    const char* item;
    const char* wire;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// The keyword can't be derived from the case name or the member: DarPiIrt goes out as :DPI, ExTest
// as :TSIGNAL and KeyLock as :KLOCK. Each row therefore spells out the full line with its CR LF.
const ChoiceCase kChoiceCases[] = {
    {"Voltage", IDC_COMBO_VOLTAGE, &CKestoDlg::m_strVoltage, "500", ":VOLTAGE 500\r\n"},
    {"Range", IDC_COMBO_RANGE, &CKestoDlg::m_strRange, "CUR200UA", ":RANGE CUR200UA\r\n"},
    {"DarPiIrt", IDC_COMBO_DAR_PI_IRT, &CKestoDlg::m_strDarPiIrt, "IRT", ":DPI IRT\r\n"},
    {"MeaMode", IDC_COMBO_MEA_MODE, &CKestoDlg::m_strMeaMode, "PASSSTOP", ":MODE PASSSTOP\r\n"},
    {"AlarmMode", IDC_COMBO_ALARM_MODE, &CKestoDlg::m_strAlarmMode, "FAIL", ":ALARM FAIL\r\n"},
    {"DataOut", IDC_COMBO_DATA_OUT, &CKestoDlg::m_strDataOut, "TYPE1", ":OUT TYPE1\r\n"},
    {"Speed", IDC_COMBO_SPEED, &CKestoDlg::m_strSpeed, "SLOW", ":SPEED SLOW\r\n"},
    {"Analog", IDC_COMBO_ANALOG, &CKestoDlg::m_strAnalog, "EACH", ":ANALOG EACH\r\n"},
    {"ExTest", IDC_COMBO_EX_TEST, &CKestoDlg::m_strExTest, "FAST", ":TSIGNAL FAST\r\n"},
    {"InterLock", IDC_COMBO_INTER_LOCK, &CKestoDlg::m_strInterLock, "ON", ":ILOCK ON\r\n"},
    {"KeyBeep", IDC_COMBO_KEY_BEEP, &CKestoDlg::m_strKeyBeep, "OFF", ":BEEPER OFF\r\n"},
    {"KeyLock", IDC_COMBO_KEY_LOCK, &CKestoDlg::m_strKeyLock, "ON", ":KLOCK ON\r\n"},
    {"Short", IDC_COMBO_SHORT, &CKestoDlg::m_strShort, "ON", ":SHORT ON\r\n"},
    {"SwMode", IDC_COMBO_SW_MODE, &CKestoDlg::m_strSwMode, "TRIGGER", ":SWITCH TRIGGER\r\n"},
    {"Double", IDC_COMBO_DOUBLE, &CKestoDlg::m_strDouble, "ON", ":DOUBLE ON\r\n"},
};

class PickChoice : public ChoiceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PickChoice, SendsKeywordAndItemAtOnce) {
    const ChoiceCase& c = GetParam();
    Connect();
    Pick(c.combo, c.item);

    // WrittenSoFar sends its own marker command behind the choice. The log check below holds only
    // because that marker, sent as SendKind::Cycle, is not echoed there.
    EXPECT_EQ(WrittenSoFar(dlg, peer), c.wire);
    EXPECT_EQ(dlg.*(c.member), c.item);
    EXPECT_EQ(dlg.m_strLog, c.wire); // sent on the operator's behalf, so the log echoes it
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::None); // a set command draws no reply to interpret
    EXPECT_TRUE(services.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, PickChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChoiceTest, PickingReplacesTextTypedIntoTheCombo) {
    Connect();
    dlg.ComboSetCurSel(IDC_COMBO_VOLTAGE, IndexOf(IDC_COMBO_VOLTAGE, "500"));
    // Changing the line edit leaves the combo's current index on 500. A handler that took the text
    // on show would send 999, so the value has to come from the list item.
    Combo(IDC_COMBO_VOLTAGE)->lineEdit()->setText("999");
    // The operator opens the list and picks the item that is still current.
    emit Combo(IDC_COMBO_VOLTAGE)->activated(IndexOf(IDC_COMBO_VOLTAGE, "500"));

    EXPECT_EQ(WrittenSoFar(dlg, peer), ":VOLTAGE 500\r\n");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "500");
    EXPECT_EQ(dlg.m_strVoltage, "500");
}

// Connect is not called, so no bytes can be compared; the log still gets the full line and no
// message comes up.
TEST_F(ChoiceTest, WithThePortClosedThePickStillReachesTheLogWithoutAnError) {
    Pick(IDC_COMBO_RANGE, "AUTO");
    EXPECT_EQ(dlg.m_strLog, ":RANGE AUTO\r\n");
    EXPECT_TRUE(services.messages.empty());
}

// ---------------------------------------------------------------- the Enable rule

TEST_F(ChoiceTest, EnableTogglesWhileDataOutIsOff) {
    dlg.m_strDataOut = "OFF"; // as a read-back left it; the rule reads the member, not the combo
    // Marking, clearing and marking again shows that a clear leaves nothing behind that would
    // block the next mark.
    for (int expected : {1, 0, 1}) {
        ClickEnable();
        EXPECT_EQ(dlg.m_bIntervalEnable, expected);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_INTERVAL_ENABLE), expected);
    }
    EXPECT_TRUE(services.messages.empty());
}

class EnableRefused : public ChoiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnableRefused, ShowsTheMessageAndLeavesTheBoxUnmarked) {
    dlg.m_strDataOut = GetParam();
    ClickEnable();
    // Comparing the whole list also catches a message that is shown twice.
    EXPECT_EQ(services.messages, std::vector<std::string>{kOutMustBeOff});
    EXPECT_EQ(dlg.m_bIntervalEnable, 0);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_INTERVAL_ENABLE), 0);
}

// Only the exact text OFF permits marking: lower case is refused, and so is an empty member. The
// name function is needed because a googletest parameter name can't be empty.
INSTANTIATE_TEST_SUITE_P(DataOut, EnableRefused, ::testing::Values("TYPE2", "PDI", "", "off"),
                         [](const auto& info) {
                             const std::string text = info.param;
                             return text.empty()    ? std::string("Empty")
                                    : text == "off" ? std::string("LowerCaseOff")
                                                    : text;
                         });

class EnableCleared : public ChoiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnableCleared, AMarkedEnableAlwaysClears) {
    dlg.m_bIntervalEnable = 1;
    dlg.m_strDataOut = GetParam();
    // Carries the members into the controls, so the box is marked before the click. Without it the
    // click would start from an unmarked box and ask to mark it.
    dlg.UpdateData(false);
    ClickEnable();
    EXPECT_EQ(dlg.m_bIntervalEnable, 0);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_INTERVAL_ENABLE), 0);
    EXPECT_TRUE(services.messages.empty());
}

// TYPE2 and the empty text refuse a mark in EnableRefused, yet here they don't hinder a clear: the
// rule guards only the way from unmarked to marked.
INSTANTIATE_TEST_SUITE_P(DataOut, EnableCleared, ::testing::Values("OFF", "TYPE2", ""),
                         [](const auto& info) {
                             const std::string text = info.param;
                             return text.empty() ? std::string("Empty") : text;
                         });

TEST_F(ChoiceTest, PickingADataOutOtherThanOffLeavesEnableMarked) {
    Pick(IDC_COMBO_DATA_OUT, "OFF");
    ClickEnable();
    ASSERT_EQ(dlg.m_bIntervalEnable, 1);

    // The rule is applied at the click, not kept afterwards, so a later data-out choice neither
    // clears the mark nor is refused because of it.
    Pick(IDC_COMBO_DATA_OUT, "TYPE2");
    EXPECT_EQ(dlg.m_strDataOut, "TYPE2");
    EXPECT_EQ(dlg.m_bIntervalEnable, 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_INTERVAL_ENABLE), 1);
}

} // namespace
