/*
 * Sets up the main window and carries control between its widgets, the session's members and the
 * instrument engine. A control's notification is matched in kRoutes and dispatched to a handler,
 * while a timer tick goes to the engine first. The engine calls back through StartTimer,
 * StopTimer, CollectEntries and ShowMembers, so its timers and its view of the controls are the
 * window's own. DoDataExchange is the single list that ties members to controls, and UpdateData
 * runs it in either direction. OnInitDialog has to come before the panel button is used, because
 * it measures the two widths that OnButtonPanel switches between.
 */
#include "app/KestoDlg.h"

#include "app/ProcedureWindow.h"

#include "history/RunArchiver.h"

#include "app/AboutDlg.h"
#include "framework/Colour.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "ui/AppIcon.h"
#include "ui/ControlIds.h"
#include "ui/Templates.h"

#include <QGroupBox>

using framework::MakeRgb;
using framework::Notify;
using Route = framework::Route<CKestoDlg>;

namespace {

// Which handler each control notification reaches.
const Route kRoutes[] = {
    {IDC_COMBO_PORT, Notify::SelEndOk, &CKestoDlg::OnSelendokComboPort},
    {IDC_COMBO_PORT, Notify::DropDown, &CKestoDlg::OnDropdownComboPort},
    {IDC_BUTTON_OPEN, Notify::Clicked, &CKestoDlg::OnButtonOpen},
    {IDC_BUTTON_CLOSE, Notify::Clicked, &CKestoDlg::OnButtonClose},
    {IDC_BUTTON_SEND, Notify::Clicked, &CKestoDlg::OnButtonSend},
    {IDC_BUTTON_START, Notify::Clicked, &CKestoDlg::OnButtonStart},
    {IDC_BUTTON_STOP, Notify::Clicked, &CKestoDlg::OnButtonStop},
    {IDC_BUTTON_SAVE, Notify::Clicked, &CKestoDlg::OnButtonSave},
    {IDC_BUTTON_CLEAR, Notify::Clicked, &CKestoDlg::OnButtonClear},
    {IDC_BUTTON_BACKUP, Notify::Clicked, &CKestoDlg::OnButtonBackup},
    {IDC_BUTTON_RESTORE, Notify::Clicked, &CKestoDlg::OnButtonRestore},
    {IDC_BUTTON_CLEAR_LOG, Notify::Clicked, &CKestoDlg::OnButtonClearLog},
    {IDC_CHECK_HEADER, Notify::Clicked, &CKestoDlg::OnCheckHeader},
    {IDC_CHECK_SEND, Notify::Clicked, &CKestoDlg::OnCheckSend},
    {IDC_CHECK_RECEIVE, Notify::Clicked, &CKestoDlg::OnCheckReceive},
    {IDC_CHECK_INTERVAL_ENABLE, Notify::Clicked, &CKestoDlg::OnCheckIntervalEnable},
    {IDC_COMBO_VOLTAGE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboVoltage},
    {IDC_COMBO_RANGE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboRange},
    {IDC_COMBO_DAR_PI_IRT, Notify::SelEndOk, &CKestoDlg::OnSelendokComboDarPiIrt},
    {IDC_COMBO_MEA_MODE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboMeaMode},
    {IDC_COMBO_ALARM_MODE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboAlarmMode},
    {IDC_COMBO_DATA_OUT, Notify::SelEndOk, &CKestoDlg::OnSelendokComboDataOut},
    {IDC_COMBO_SPEED, Notify::SelEndOk, &CKestoDlg::OnSelendokComboSpeed},
    {IDC_COMBO_ANALOG, Notify::SelEndOk, &CKestoDlg::OnSelendokComboAnalog},
    {IDC_COMBO_EX_TEST, Notify::SelEndOk, &CKestoDlg::OnSelendokComboExTest},
    {IDC_COMBO_INTER_LOCK, Notify::SelEndOk, &CKestoDlg::OnSelendokComboInterLock},
    {IDC_COMBO_KEY_BEEP, Notify::SelEndOk, &CKestoDlg::OnSelendokComboKeyBeep},
    {IDC_COMBO_KEY_LOCK, Notify::SelEndOk, &CKestoDlg::OnSelendokComboKeyLock},
    {IDC_COMBO_SHORT, Notify::SelEndOk, &CKestoDlg::OnSelendokComboShort},
    {IDC_COMBO_SW_MODE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboSwMode},
    {IDC_COMBO_DOUBLE, Notify::SelEndOk, &CKestoDlg::OnSelendokComboDouble},
    {IDC_SPIN_UPPER, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinUpper},
    {IDC_SPIN_LOWER, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinLower},
    {IDC_SPIN_MEASURE_TIME, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinMeasureTime},
    {IDC_SPIN_DELAY_TIME, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinDelayTime},
    {IDC_SPIN_SHORT_TIME, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinShortTime},
    {IDC_SPIN_INTERVAL, Notify::DeltaPos, &CKestoDlg::OnDeltaposSpinInterval},
    {IDC_BUTTON_USET, Notify::Clicked, &CKestoDlg::OnButtonUset},
    {IDC_BUTTON_LSET, Notify::Clicked, &CKestoDlg::OnButtonLset},
    {IDC_BUTTON_MSET, Notify::Clicked, &CKestoDlg::OnButtonMset},
    {IDC_BUTTON_DSET, Notify::Clicked, &CKestoDlg::OnButtonDset},
    {IDC_BUTTON_SSET, Notify::Clicked, &CKestoDlg::OnButtonSset},
    {IDC_EDIT_UPPER, Notify::TextChanged, &CKestoDlg::OnChangeEditUpper},
    {IDC_EDIT_LOWER, Notify::TextChanged, &CKestoDlg::OnChangeEditLower},
    {IDC_EDIT_MEASURE_TIME, Notify::TextChanged, &CKestoDlg::OnChangeEditMeasureTime},
    {IDC_EDIT_DELAY_TIME, Notify::TextChanged, &CKestoDlg::OnChangeEditDelayTime},
    {IDC_EDIT_SHORT_TIME, Notify::TextChanged, &CKestoDlg::OnChangeEditShortTime},
    {IDC_EDIT_INTERVAL, Notify::TextChanged, &CKestoDlg::OnChangeEditInterval},
    {IDC_BUTTON_PANEL, Notify::Clicked, &CKestoDlg::OnButtonPanel},
};

} // namespace

// The initial command is the standard identification query; it reaches the command box with the
// first exchange from members to controls.
CKestoDlg::CKestoDlg(QWidget* parent)
    : framework::Dialog(MainWindowTemplate(), parent), m_strCommand("*IDN?") {
    m_hIcon = AppIcon();
    setWindowIcon(m_hIcon);
}

// Defaulted here and not in the header, because m_pArchiver is a unique_ptr to a type the header
// only forward-declares; deleting it needs the full RunArchiver, included above.
CKestoDlg::~CKestoDlg() = default;

// One list serves both directions, so a transfer covers every value below, not just the one a
// handler is interested in. A control left out here keeps its text out of the session's members.
void CKestoDlg::DoDataExchange(framework::DataExchange& dx) {
    framework::Dialog::DoDataExchange(dx);
    dx.Control(IDC_EDIT_CALC, m_editCalc);
    dx.Subclass(IDC_BUTTON_STOP, m_btnStop);
    dx.Subclass(IDC_BUTTON_START, m_btnStart);
    dx.Control(IDC_EDIT_TEST, m_editTest);
    dx.Control(IDC_SPIN_LOWER, m_spinLower);
    dx.Control(IDC_BUTTON_PANEL, m_btnPanel);
    dx.Control(IDC_EDIT_LOG, m_editLog);
    dx.Control(IDC_COMBO_PORT, m_comboPort);

    dx.ComboText(IDC_COMBO_ALARM_MODE, m_strAlarmMode);
    // The log box is bound twice, as a control through m_editLog and as text through m_strLog, so
    // a full exchange includes the log's text as well.
    dx.Text(IDC_EDIT_LOG, m_strLog);
    dx.ComboText(IDC_COMBO_COMMAND, m_strCommand);
    dx.ComboText(IDC_COMBO_DAR_PI_IRT, m_strDarPiIrt);
    dx.Check(IDC_CHECK_HEADER, m_bHeader);
    dx.Check(IDC_CHECK_INTERVAL_ENABLE, m_bIntervalEnable);
    dx.ComboText(IDC_COMBO_MEA_MODE, m_strMeaMode);
    dx.ComboText(IDC_COMBO_DATA_OUT, m_strDataOut);
    dx.ComboText(IDC_COMBO_RANGE, m_strRange);
    dx.ComboText(IDC_COMBO_RATE, m_strRate);
    dx.Check(IDC_CHECK_RECEIVE, m_bReceive);
    dx.Check(IDC_CHECK_SEND, m_bSend);
    dx.Text(IDC_EDIT_VMONITOR, m_strVMonitor);
    dx.ComboText(IDC_COMBO_VOLTAGE, m_strVoltage);
    dx.Text(IDC_EDIT_UPPER, m_strUpper);
    dx.Text(IDC_EDIT_STATE, m_strState);
    dx.Text(IDC_EDIT_DELAY_TIME, m_strDelayTime);
    dx.Text(IDC_EDIT_MEASURE_TIME, m_strMeasureTime);
    dx.Text(IDC_EDIT_SHORT_TIME, m_strShortTime);
    dx.ComboText(IDC_COMBO_ANALOG, m_strAnalog);
    dx.ComboText(IDC_COMBO_EX_TEST, m_strExTest);
    dx.ComboText(IDC_COMBO_INTER_LOCK, m_strInterLock);
    dx.ComboText(IDC_COMBO_KEY_BEEP, m_strKeyBeep);
    dx.ComboText(IDC_COMBO_KEY_LOCK, m_strKeyLock);
    dx.ComboText(IDC_COMBO_SHORT, m_strShort);
    dx.ComboText(IDC_COMBO_SPEED, m_strSpeed);
    dx.ComboText(IDC_COMBO_SW_MODE, m_strSwMode);
    dx.Text(IDC_EDIT_INFORMATION, m_strInformation);
    dx.Text(IDC_EDIT_LOWER, m_strLower);
    // The interval is exchanged as a number with the bounds 1 and 9999, whereas the limits and the
    // other times travel as text.
    dx.Integer(IDC_EDIT_INTERVAL, m_nInterval, 1, 9999);
    dx.Text(IDC_EDIT_ELAPSED, m_strElapsed);
    dx.ComboText(IDC_COMBO_DOUBLE, m_strDouble);
}

// The base class goes first, since the steps below already use the bound buttons and the
// template's controls.
bool CKestoDlg::OnInitDialog() {
    framework::Dialog::OnInitDialog();

    const std::string aboutItem = AboutItemText();
    // With no About text, the separator is left out too, so the menu gets no stray line.
    if (!aboutItem.empty()) {
        AppendMenuSeparator();
        AppendMenuItem(IDM_ABOUTBOX, aboutItem);
    }
    // Read before the menu item is added, so that its check mark starts out matching the setting.
    m_bReconnect = ReconnectSetting();
    AppendMenuItem(IDM_RECONNECT, framework::FromQString(tr("Reconnect automatically")),
                   m_bReconnect ? MenuCheck::Checked : MenuCheck::Unchecked);
    setWindowIcon(m_hIcon);
    EnumSerialPorts();
    m_nRxLen = 0;
    // The log and Test boxes take any amount of text here: they have no limit to raise.

    m_btnStart.SetBkColor(MakeRgb(0, 255, 255));
    m_btnStart.SetTextColor(MakeRgb(0, 0, 0));
    m_btnStart.SetText("START");
    m_btnStop.SetBkColor(MakeRgb(255, 0, 0));
    m_btnStop.SetTextColor(MakeRgb(0, 0, 0));
    m_btnStop.SetText("STOP");

    // Must agree with the narrow width set below: OnButtonPanel flips this flag, so its first
    // click expands the window.
    m_bExpanded = 0;
    // Widths are taken on the client area: the frame is the window system's and does not change
    // between the two widths.
    const QWidget* panel = GetDlgItem(IDC_GROUP_SEND_RECEIVE);
    // Both widths are measured before the window is narrowed, while it still has its full size.
    // For a width of 900 with the panel at x = 600, the panel takes 300 and the window starts at
    // 900 - 300 = 600, ending just where the panel begins.
    m_nFullWidth = width();
    m_nPanelWidth = width() - panel->x();
    setFixedWidth(m_nFullWidth - m_nPanelWidth);
    CreateTrendControls();
    CreateHistoryControls();
    CreateProcedureControls();
    return true;
}

// A notification reaches a handler only through a row of kRoutes, so a new control needs one
// there. The table mixes handlers without parameters and arrow handlers that take an int.
bool CKestoDlg::RouteNotification(int id, Notify notify, int argument) {
    return framework::Dispatch(*this, kRoutes, id, notify, argument);
}

// The mask drops the low four bits, which Windows reserves in system command ids. IDM_ABOUTBOX
// must therefore end in a zero hex digit to match at all, and it claims the whole block of sixteen
// ids: with 0x0010, everything up to 0x001F opens About. IDM_RECONNECT is compared whole and has
// to lie outside that block, or its branch is never reached.
void CKestoDlg::OnSysCommand(int commandId) {
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else if (commandId == IDM_RECONNECT) {
        SetReconnect(!m_bReconnect);
    }
}

// The engine handles the tick before the Procedure window hears of it, so the procedure sees the
// state this tick left behind. m_pProcedureWnd is a QPointer: it is null until the window is made
// and again once it is destroyed, hence the test.
void CKestoDlg::OnTimer(int id) {
    m_engine.OnTimer(id);
    if (id == kReceiveTimer && m_pProcedureWnd)
        m_pProcedureWnd->OnReceiveTick();
}

void CKestoDlg::OnButtonPanel() {
    m_bExpanded = !m_bExpanded;
    if (m_bExpanded) {
        setFixedWidth(m_nFullWidth);
        m_btnPanel->setText(QStringLiteral("<<"));
    } else {
        // Taken from the current width, which relies on the window still having the full width set
        // on expanding: 900 - 300 gives 600 again.
        setFixedWidth(width() - m_nPanelWidth);
        m_btnPanel->setText(QStringLiteral(">>"));
    }
    update();
}

// The engine's timers run on the window, so each tick comes back through OnTimer with the same id.
void CKestoDlg::StartTimer(int id, int periodMs) {
    SetTimer(id, periodMs);
}

void CKestoDlg::StopTimer(int id) {
    KillTimer(id);
}

bool CKestoDlg::TimerRunning(int id) const {
    return IsTimerRunning(id);
}

// Overwrites the bound members with what the controls hold, so a member changed in code but not
// yet shown loses its new value here.
void CKestoDlg::CollectEntries() {
    UpdateData(true);
}

// The opposite direction: the controls take the members' values, and an entry not collected
// beforehand is replaced.
void CKestoDlg::ShowMembers() {
    UpdateData(false);
}
