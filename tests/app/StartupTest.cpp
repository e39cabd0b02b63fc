/*
 * Checks what the main dialog holds and shows right after it is created, before a port is opened
 * or a button pressed. The fixture makes a new dialog for each test, so no test sees what another
 * changed. The start is looked at from two sides, the members directly and the controls through
 * their ids, so a default that never reached its control is noticed. Lists, captions and enabled
 * states are compared with tables kept here, which must change together with the dialog. The port
 * list depends on the machine, so its test accepts an empty one.
 */
#include "app/KestoDlg.h"
#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "ui/ControlIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    // Create without show: the controls exist and can be asked, while the window is never put on
    // the screen.
    void SetUp() override { dlg.Create(); }
    std::vector<std::string> Items(int id) {
        std::vector<std::string> items;
        for (int i = 0; i < dlg.ComboCount(id); ++i)
            items.push_back(dlg.ComboItemText(id, i));
        return items;
    }
    // Declared before the dialog, so the services are there when the dialog is constructed and
    // still there when it is destroyed.
    FakeServices services;
    CKestoDlg dlg;
};

// Looks at the members only; ControlsShowTheDefaults is its counterpart for the controls, and a
// changed default usually has to be changed in both.
TEST_F(StartupTest, MembersHoldTheirDefaults) {
    EXPECT_EQ(dlg.m_strCommand, "*IDN?");
    EXPECT_EQ(dlg.m_strRate, "9600");
    EXPECT_EQ(dlg.m_strVMonitor, "----");
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_EQ(dlg.m_strElapsed, "0.0");
    EXPECT_EQ(dlg.m_nInterval, 1);
    EXPECT_EQ(dlg.m_bSend, 1);
    EXPECT_EQ(dlg.m_bReceive, 1);
    EXPECT_EQ(dlg.m_bHeader, 0);
    EXPECT_EQ(dlg.m_bIntervalEnable, 0);
    EXPECT_EQ(dlg.m_nRestoreStep, 21);
    EXPECT_EQ(dlg.m_nExpect, ReplyKind::None);
    EXPECT_EQ(dlg.m_nSendKind, SendKind::Cycle);
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(dlg.m_nRecordCount, 0);
    EXPECT_EQ(dlg.m_nRxLen, 0);
    EXPECT_EQ(dlg.m_bExpanded, 0);
    EXPECT_TRUE(dlg.m_strTestText.empty());
    EXPECT_TRUE(dlg.m_strLog.empty());
    EXPECT_TRUE(dlg.m_strDeviceId.empty());
    // Pointers to the members let one loop check them all. No instrument setting has a default of
    // its own: each is empty at the start, which matches the blank setting combos checked in
    // ControlsShowTheDefaults.
    for (const std::string* setting :
         {&dlg.m_strVoltage,    &dlg.m_strRange,       &dlg.m_strDarPiIrt,  &dlg.m_strMeaMode,
          &dlg.m_strAlarmMode,  &dlg.m_strDataOut,     &dlg.m_strSpeed,     &dlg.m_strShort,
          &dlg.m_strKeyBeep,    &dlg.m_strKeyLock,     &dlg.m_strDouble,    &dlg.m_strSwMode,
          &dlg.m_strExTest,     &dlg.m_strInterLock,   &dlg.m_strAnalog,    &dlg.m_strUpper,
          &dlg.m_strLower,      &dlg.m_strMeasureTime, &dlg.m_strDelayTime, &dlg.m_strShortTime,
          &dlg.m_strInformation})
        EXPECT_TRUE(setting->empty());
}

TEST_F(StartupTest, NothingRunsAndNoPortIsOpen) {
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(1));
    EXPECT_FALSE(dlg.IsTimerRunning(2));
    // Creating the dialog must not raise a message either, even on a machine where no port is
    // found.
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(StartupTest, ControlsShowTheDefaults) {
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_RATE), "9600");
    // The text alone would not show that an item is selected; index 0 ties it to "9600", the first
    // entry of the rate list.
    EXPECT_EQ(dlg.ComboGetCurSel(IDC_COMBO_RATE), 0);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_COMMAND), "*IDN?");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_VMONITOR), "----");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_STATE), "Stop");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_INTERVAL), "1");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_ELAPSED), "0.0");
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_SEND), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_RECEIVE), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_HEADER), 0);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_INTERVAL_ENABLE), 0);
    // The setting combos do have items, yet none may be selected: -1 means no selection. Were the
    // first item preselected, the box would show a value, such as 25 for the voltage, that
    // m_strVoltage does not hold.
    for (int combo : {IDC_COMBO_VOLTAGE, IDC_COMBO_RANGE, IDC_COMBO_DAR_PI_IRT, IDC_COMBO_MEA_MODE,
                      IDC_COMBO_ALARM_MODE, IDC_COMBO_SPEED, IDC_COMBO_SHORT, IDC_COMBO_DATA_OUT,
                      IDC_COMBO_KEY_BEEP, IDC_COMBO_KEY_LOCK, IDC_COMBO_DOUBLE, IDC_COMBO_SW_MODE,
                      IDC_COMBO_EX_TEST, IDC_COMBO_INTER_LOCK, IDC_COMBO_ANALOG}) {
        EXPECT_EQ(dlg.GetDlgItemText(combo), "") << combo;
        EXPECT_EQ(dlg.ComboGetCurSel(combo), -1) << combo;
    }
}

TEST_F(StartupTest, PortComboHoldsThePortListWithTheFirstSelected) {
    // Which ports exist is up to the machine running the test. Without any, the member must be
    // empty; otherwise the first entry must be selected and the member must hold the same text.
    if (dlg.ComboCount(IDC_COMBO_PORT) == 0) {
        EXPECT_TRUE(dlg.m_strPort.empty());
    } else {
        EXPECT_EQ(dlg.ComboGetCurSel(IDC_COMBO_PORT), 0);
        EXPECT_EQ(dlg.m_strPort, dlg.ComboItemText(IDC_COMBO_PORT, 0));
    }
}

// Pairs a combo's id with the full list it must offer.
struct ItemsCase {
    int id;
    std::vector<std::string> items;
};

// Comparing whole vectors checks number, order and spelling at once, so an item added, dropped or
// moved fails just as a misspelt one does. Order matters beyond looks: the tests for the rate and
// the port rely on index 0.
TEST_F(StartupTest, CombosOfferTheirItemsInOrder) {
    const std::vector<std::string> offOn = {"OFF", "ON"};
    const ItemsCase cases[] = {
        {IDC_COMBO_RATE, {"9600", "19200", "38400"}},
        {IDC_COMBO_VOLTAGE, {"25", "50", "100", "125", "250", "500", "1000"}},
        {IDC_COMBO_RANGE,
         {"AUTO", "CUR2MA", "CUR200UA", "CUR20UA", "CUR2UA", "CUR200NA", "CUR20NA", "CUR2NA"}},
        {IDC_COMBO_DAR_PI_IRT, {"OFF", "DAR", "PI", "IRT"}},
        {IDC_COMBO_MEA_MODE, {"CONTINUE", "PASSSTOP", "FAILSTOP", "SEQUENCE"}},
        {IDC_COMBO_ALARM_MODE, {"OFF", "PASS", "FAIL", "END"}},
        {IDC_COMBO_SPEED, {"SLOW", "FAST"}},
        {IDC_COMBO_SHORT, offOn},
        {IDC_COMBO_DATA_OUT, {"OFF", "TYPE1", "TYPE2", "PDI"}},
        {IDC_COMBO_KEY_BEEP, offOn},
        {IDC_COMBO_KEY_LOCK, offOn},
        {IDC_COMBO_DOUBLE, offOn},
        {IDC_COMBO_SW_MODE, {"CONTINUE", "TRIGGER"}},
        {IDC_COMBO_EX_TEST, {"SLOW", "FAST"}},
        {IDC_COMBO_INTER_LOCK, offOn},
        {IDC_COMBO_ANALOG, {"FULL", "EACH"}},
    };
    // The id is printed with a failure, since the lists alone would not always tell which combo is
    // meant: several share OFF and ON.
    for (const ItemsCase& c : cases)
        EXPECT_EQ(Items(c.id), c.items) << c.id;
}

TEST_F(StartupTest, CommandBoxOffersTheFortyFiveCommands) {
    const std::vector<std::string> items = Items(IDC_COMBO_COMMAND);
    // Fatal, because the fixed indexes below need the full list. They count from 0, so items[14]
    // is the fifteenth command; one inserted before it shifts every later position even if the
    // total were kept.
    ASSERT_EQ(items.size(), 45u);
    EXPECT_EQ(items.front(), "*CLS");
    EXPECT_EQ(items[2], "*IDN?");
    EXPECT_EQ(items[14], ":HEADER ON");
    EXPECT_EQ(items[15], ":HEADER OFF");
    EXPECT_EQ(items[37], ":STATe?");
    EXPECT_EQ(items.back(), ":VOLTage?");
}

// Walks the dialog's own template and not a list kept here, so a control added later is covered at
// once and must be enabled unless it is named below.
TEST_F(StartupTest, OnlyInformationAndTheTwoCalculationButtonsAreDisabled) {
    for (const framework::TemplateControl& entry : dlg.Template().controls) {
        // The check finds a control by its id, so entries with a negative id are left out.
        if (entry.id < 0)
            continue;
        // Tested both ways: these three must be disabled, and each other control with an id must
        // be enabled.
        const bool disabled = entry.id == IDC_EDIT_INFORMATION ||
                              entry.id == IDC_BUTTON_SEND_ITEMS || entry.id == IDC_BUTTON_GET_ITEMS;
        EXPECT_EQ(dlg.IsControlEnabled(entry.id), !disabled) << entry.id;
    }
}

// Looked up by id and not by caption, since captions repeat: CLEAR stands both on the button for
// the records and on the one for the log.
TEST_F(StartupTest, ButtonsCarryTheirCaptions) {
    const std::pair<int, const char*> captions[] = {
        {IDC_BUTTON_OPEN, "OPEN"},
        {IDC_BUTTON_CLOSE, "CLOSE"},
        {IDC_BUTTON_USET, "USET"},
        {IDC_BUTTON_LSET, "LSET"},
        {IDC_BUTTON_MSET, "MSET"},
        {IDC_BUTTON_DSET, "DSET"},
        {IDC_BUTTON_SSET, "SSET"},
        {IDC_BUTTON_BACKUP, "BACKUP..."},
        {IDC_BUTTON_RESTORE, "RESTORE..."},
        {IDC_BUTTON_SAVE, "SAVE"},
        {IDC_BUTTON_CLEAR, "CLEAR"},
        {IDC_BUTTON_START, "START"},
        {IDC_BUTTON_STOP, "STOP"},
        {IDC_BUTTON_PANEL, ">>"},
        {IDC_BUTTON_SEND, "SEND"},
        {IDC_BUTTON_CLEAR_LOG, "CLEAR"},
        {IDC_BUTTON_SEND_ITEMS, "Send Items"},
        {IDC_BUTTON_GET_ITEMS, "Get Items"},
        {IDC_CHECK_HEADER, "Header"},
        {IDC_CHECK_SEND, "Send"},
        {IDC_CHECK_RECEIVE, "Receive"},
        {IDC_CHECK_INTERVAL_ENABLE, "Enable"},
        {IDC_GROUP_SEND_RECEIVE, "Send And Receive"},
    };
    for (const auto& [id, caption] : captions)
        EXPECT_EQ(dlg.GetDlgItemText(id), caption) << id;
    // The title belongs to the window and has no control id, so it is read from the Qt widget.
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Varno Sample Application");
}

TEST_F(StartupTest, StartAndStopAreTheOwnerDrawnButtons) {
    // Compares addresses, not captions: the control found under the id must be the dialog's own
    // member object. A plain button made from the template would carry the same caption and still
    // fail here.
    EXPECT_EQ(dlg.GetDlgItem(IDC_BUTTON_START), &dlg.m_btnStart);
    EXPECT_EQ(dlg.GetDlgItem(IDC_BUTTON_STOP), &dlg.m_btnStop);
    // For these members it is enough that each is tied to a control; the two buttons above must be
    // the control itself.
    EXPECT_TRUE(dlg.m_comboPort.IsAttached());
    EXPECT_TRUE(dlg.m_editLog.IsAttached());
    EXPECT_TRUE(dlg.m_editTest.IsAttached());
    EXPECT_TRUE(dlg.m_editCalc.IsAttached());
    EXPECT_TRUE(dlg.m_spinLower.IsAttached());
    EXPECT_TRUE(dlg.m_btnPanel.IsAttached());
}

} // namespace
