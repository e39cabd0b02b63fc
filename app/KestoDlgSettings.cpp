#include "app/KestoDlg.h"

#include "engine/SendKinds.h"
#include "engine/SettingCommands.h"
#include "engine/SettingSteps.h"
#include "framework/Services.h"
#include "ui/ControlIds.h"

#include <cstddef>

namespace {

// A choice sends its keyword and the picked item's text, as it stands; the keyword and the
// combo's items are the shared setting table's.
struct Choice {
    int control;
    std::string CKestoDlg::*member;
    const ChoiceSetting* setting;
};

constexpr Choice kChoices[] = {
    {IDC_COMBO_VOLTAGE, &CKestoDlg::m_strVoltage, ChoiceWithKeyword(":VOLTAGE ")},
    {IDC_COMBO_RANGE, &CKestoDlg::m_strRange, ChoiceWithKeyword(":RANGE ")},
    {IDC_COMBO_DAR_PI_IRT, &CKestoDlg::m_strDarPiIrt, ChoiceWithKeyword(":DPI ")},
    {IDC_COMBO_MEA_MODE, &CKestoDlg::m_strMeaMode, ChoiceWithKeyword(":MODE ")},
    {IDC_COMBO_ALARM_MODE, &CKestoDlg::m_strAlarmMode, ChoiceWithKeyword(":ALARM ")},
    {IDC_COMBO_DATA_OUT, &CKestoDlg::m_strDataOut, ChoiceWithKeyword(":OUT ")},
    {IDC_COMBO_SPEED, &CKestoDlg::m_strSpeed, ChoiceWithKeyword(":SPEED ")},
    {IDC_COMBO_ANALOG, &CKestoDlg::m_strAnalog, ChoiceWithKeyword(":ANALOG ")},
    {IDC_COMBO_EX_TEST, &CKestoDlg::m_strExTest, ChoiceWithKeyword(":TSIGNAL ")},
    {IDC_COMBO_INTER_LOCK, &CKestoDlg::m_strInterLock, ChoiceWithKeyword(":ILOCK ")},
    {IDC_COMBO_KEY_BEEP, &CKestoDlg::m_strKeyBeep, ChoiceWithKeyword(":BEEPER ")},
    {IDC_COMBO_KEY_LOCK, &CKestoDlg::m_strKeyLock, ChoiceWithKeyword(":KLOCK ")},
    {IDC_COMBO_SHORT, &CKestoDlg::m_strShort, ChoiceWithKeyword(":SHORT ")},
    {IDC_COMBO_SW_MODE, &CKestoDlg::m_strSwMode, ChoiceWithKeyword(":SWITCH ")},
    {IDC_COMBO_DOUBLE, &CKestoDlg::m_strDouble, ChoiceWithKeyword(":DOUBLE ")},
};

// Places of the four boxes' step scales in CKestoDlg::m_nStepScale.
enum StepScaleSlot { kUpperScale, kLowerScale, kMeasureTimeScale, kDelayTimeScale, kNoScale };

// The arrows beside a number box. The interval has no text member: its integer is stepped.
struct UpDownBox {
    int control;
    std::string CKestoDlg::*member;
    StepRule rule;
    StepScaleSlot scale;
};

constexpr UpDownBox kUpDownBoxes[] = {
    {IDC_SPIN_UPPER, &CKestoDlg::m_strUpper, kLimitSteps, kUpperScale},
    {IDC_SPIN_LOWER, &CKestoDlg::m_strLower, kLimitSteps, kLowerScale},
    {IDC_SPIN_MEASURE_TIME, &CKestoDlg::m_strMeasureTime, kTimeSteps, kMeasureTimeScale},
    {IDC_SPIN_DELAY_TIME, &CKestoDlg::m_strDelayTime, kTimeSteps, kDelayTimeScale},
    {IDC_SPIN_SHORT_TIME, &CKestoDlg::m_strShortTime, kShortTimeSteps, kNoScale},
    {IDC_SPIN_INTERVAL, nullptr, {}, kNoScale},
};

// A SET button checks its box against 0..top and sends the number in its command's format; the
// range and the command are the shared setting table's, the message the window's own.
struct SetButton {
    int control;
    std::string CKestoDlg::*member;
    const NumberSetting* setting;
    const char* overRange; // translated where shown
};

constexpr SetButton kSetButtons[] = {
    {IDC_BUTTON_USET, &CKestoDlg::m_strUpper, NumberWithKeyword(":UPPER "),
     QT_TRANSLATE_NOOP("CKestoDlg", "Upper Value is Over Range!")},
    {IDC_BUTTON_LSET, &CKestoDlg::m_strLower, NumberWithKeyword(":LOWER "),
     QT_TRANSLATE_NOOP("CKestoDlg", "Over Range!")},
    {IDC_BUTTON_MSET, &CKestoDlg::m_strMeasureTime, NumberWithKeyword(":MTIMER "),
     QT_TRANSLATE_NOOP("CKestoDlg", "Over Range!")},
    {IDC_BUTTON_DSET, &CKestoDlg::m_strDelayTime, NumberWithKeyword(":DTIMER "),
     QT_TRANSLATE_NOOP("CKestoDlg", "Over Range!")},
    {IDC_BUTTON_SSET, &CKestoDlg::m_strShortTime, NumberWithKeyword(":STIMER "),
     QT_TRANSLATE_NOOP("CKestoDlg", "Over Range!")},
};

// The arrows wrap at the same tops as the SET buttons check.
static_assert(kLimitSteps.top == NumberWithKeyword(":UPPER ")->top);
static_assert(kLimitSteps.top == NumberWithKeyword(":LOWER ")->top);
static_assert(kTimeSteps.top == NumberWithKeyword(":MTIMER ")->top);
static_assert(kTimeSteps.top == NumberWithKeyword(":DTIMER ")->top);
static_assert(kShortTimeSteps.top == NumberWithKeyword(":STIMER ")->top);

// The row of a table for one control; every handler below names a control its table holds.
template <class Row, std::size_t N> const Row* RowFor(const Row (&table)[N], int control) {
    for (const Row& row : table)
        if (row.control == control)
            return &row;
    return nullptr;
}

void SendChoice(CKestoDlg& dlg, int combo) {
    const Choice* choice = RowFor(kChoices, combo);
    if (!choice)
        return;
    // Selecting the picked item again puts its text into the combo's text field, over anything
    // typed there, so that the transfer reads the item and not the typing.
    dlg.ComboSetCurSel(combo, dlg.ComboGetCurSel(combo));
    dlg.UpdateData(true);
    std::string command = ChoiceCommand(*choice->setting, dlg.*(choice->member));
    dlg.m_engine.SendCommand(command, SendKind::Operator);
}

void StepBox(CKestoDlg& dlg, int spin, int delta) {
    const UpDownBox* box = RowFor(kUpDownBoxes, spin);
    if (!box)
        return;
    dlg.UpdateData(true);
    if (box->member) {
        int unscaled = 1;
        int& scale = box->scale == kNoScale ? unscaled : dlg.m_nStepScale[box->scale];
        std::string& text = dlg.*(box->member);
        const SteppedNumber stepped = StepNumber(box->rule, ReadNumber(text), delta, scale);
        text = stepped.text;
        scale = stepped.scale;
    } else {
        dlg.m_nInterval = StepInterval(dlg.m_nInterval, delta);
    }
    dlg.UpdateData(false);
}

void SendLimitOrTime(CKestoDlg& dlg, int button) {
    const SetButton* set = RowFor(kSetButtons, button);
    if (!set)
        return;
    dlg.UpdateData(true);
    const double value = ReadNumber(dlg.*(set->member));
    if (!InSetRange(*set->setting, value)) {
        framework::MessageBox(&dlg, CKestoDlg::tr(set->overRange));
        return;
    }
    std::string command = NumberCommand(*set->setting, value);
    dlg.m_engine.SendCommand(command, SendKind::Operator);
}

} // namespace

void CKestoDlg::OnSelendokComboVoltage() {
    SendChoice(*this, IDC_COMBO_VOLTAGE);
}
void CKestoDlg::OnSelendokComboRange() {
    SendChoice(*this, IDC_COMBO_RANGE);
}
void CKestoDlg::OnSelendokComboDarPiIrt() {
    SendChoice(*this, IDC_COMBO_DAR_PI_IRT);
}
void CKestoDlg::OnSelendokComboMeaMode() {
    SendChoice(*this, IDC_COMBO_MEA_MODE);
}
void CKestoDlg::OnSelendokComboAlarmMode() {
    SendChoice(*this, IDC_COMBO_ALARM_MODE);
}
void CKestoDlg::OnSelendokComboDataOut() {
    SendChoice(*this, IDC_COMBO_DATA_OUT);
}
void CKestoDlg::OnSelendokComboSpeed() {
    SendChoice(*this, IDC_COMBO_SPEED);
}
void CKestoDlg::OnSelendokComboAnalog() {
    SendChoice(*this, IDC_COMBO_ANALOG);
}
void CKestoDlg::OnSelendokComboExTest() {
    SendChoice(*this, IDC_COMBO_EX_TEST);
}
void CKestoDlg::OnSelendokComboInterLock() {
    SendChoice(*this, IDC_COMBO_INTER_LOCK);
}
void CKestoDlg::OnSelendokComboKeyBeep() {
    SendChoice(*this, IDC_COMBO_KEY_BEEP);
}
void CKestoDlg::OnSelendokComboKeyLock() {
    SendChoice(*this, IDC_COMBO_KEY_LOCK);
}
void CKestoDlg::OnSelendokComboShort() {
    SendChoice(*this, IDC_COMBO_SHORT);
}
void CKestoDlg::OnSelendokComboSwMode() {
    SendChoice(*this, IDC_COMBO_SW_MODE);
}
void CKestoDlg::OnSelendokComboDouble() {
    SendChoice(*this, IDC_COMBO_DOUBLE);
}

// Result polling may only be switched on while the instrument sends no data of its own. The rule
// reads the members as they stand; the click has already toggled the box's mark.
void CKestoDlg::OnCheckIntervalEnable() {
    if (m_bIntervalEnable == 1) {
        CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 0);
        m_bIntervalEnable = 0;
    } else if (m_strDataOut == "OFF") {
        CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 1);
        m_bIntervalEnable = 1;
    } else {
        framework::MessageBox(this, tr("The 'OUT' Item Shouled Be Set to 'OFF'!"));
    }
    // Showing the members also takes a refused mark off the box again.
    UpdateData(false);
}

void CKestoDlg::OnDeltaposSpinUpper(int delta) {
    StepBox(*this, IDC_SPIN_UPPER, delta);
}
void CKestoDlg::OnDeltaposSpinLower(int delta) {
    StepBox(*this, IDC_SPIN_LOWER, delta);
}
void CKestoDlg::OnDeltaposSpinMeasureTime(int delta) {
    StepBox(*this, IDC_SPIN_MEASURE_TIME, delta);
}
void CKestoDlg::OnDeltaposSpinDelayTime(int delta) {
    StepBox(*this, IDC_SPIN_DELAY_TIME, delta);
}
void CKestoDlg::OnDeltaposSpinShortTime(int delta) {
    StepBox(*this, IDC_SPIN_SHORT_TIME, delta);
}
void CKestoDlg::OnDeltaposSpinInterval(int delta) {
    StepBox(*this, IDC_SPIN_INTERVAL, delta);
}

void CKestoDlg::OnButtonUset() {
    SendLimitOrTime(*this, IDC_BUTTON_USET);
}
void CKestoDlg::OnButtonLset() {
    SendLimitOrTime(*this, IDC_BUTTON_LSET);
}
void CKestoDlg::OnButtonMset() {
    SendLimitOrTime(*this, IDC_BUTTON_MSET);
}
void CKestoDlg::OnButtonDset() {
    SendLimitOrTime(*this, IDC_BUTTON_DSET);
}
void CKestoDlg::OnButtonSset() {
    SendLimitOrTime(*this, IDC_BUTTON_SSET);
}

// Every keystroke in the number boxes collects, so that the SET buttons, the arrows, BACKUP and
// the measurement cycle see what is typed before any button is pressed.
void CKestoDlg::OnChangeEditUpper() {
    UpdateData(true);
}
void CKestoDlg::OnChangeEditLower() {
    UpdateData(true);
}
void CKestoDlg::OnChangeEditMeasureTime() {
    UpdateData(true);
}
void CKestoDlg::OnChangeEditDelayTime() {
    UpdateData(true);
}
void CKestoDlg::OnChangeEditShortTime() {
    UpdateData(true);
}
void CKestoDlg::OnChangeEditInterval() {
    UpdateData(true);
}
