/*
 * Links the window's send, start and stop buttons to the engine and shows what the engine reports
 * back. The handlers only pass requests on; enabling and disabling controls waits for the matching
 * event in OnEngineEvent. That method updates this window first, then forwards the event to the
 * procedure window.
 */
#include "app/KestoDlg.h"

#include "app/ProcedureWindow.h"

#include "app/TrendSettings.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "ui/ControlIds.h"

namespace {

// The controls a measurement run disables, in the order it disables them.
constexpr int kRunLockedControls[] = {
    IDC_COMBO_VOLTAGE,     IDC_COMBO_RANGE,           IDC_COMBO_DAR_PI_IRT, IDC_COMBO_MEA_MODE,
    IDC_COMBO_ALARM_MODE,  IDC_COMBO_SPEED,           IDC_COMBO_SHORT,      IDC_COMBO_DATA_OUT,
    IDC_COMBO_KEY_BEEP,    IDC_COMBO_KEY_LOCK,        IDC_COMBO_SW_MODE,    IDC_COMBO_EX_TEST,
    IDC_COMBO_INTER_LOCK,  IDC_COMBO_ANALOG,          IDC_EDIT_UPPER,       IDC_EDIT_LOWER,
    IDC_EDIT_MEASURE_TIME, IDC_EDIT_DELAY_TIME,       IDC_EDIT_SHORT_TIME,  IDC_BUTTON_SEND,
    IDC_BUTTON_START,      IDC_BUTTON_USET,           IDC_BUTTON_LSET,      IDC_BUTTON_MSET,
    IDC_BUTTON_DSET,       IDC_BUTTON_SSET,           IDC_SPIN_UPPER,       IDC_SPIN_LOWER,
    IDC_SPIN_MEASURE_TIME, IDC_SPIN_DELAY_TIME,       IDC_SPIN_SHORT_TIME,  IDC_SPIN_INTERVAL,
    IDC_EDIT_INTERVAL,     IDC_CHECK_INTERVAL_ENABLE, IDC_BUTTON_SAVE,      IDC_BUTTON_CLEAR,
    IDC_BUTTON_BACKUP,     IDC_BUTTON_RESTORE,        IDC_CHECK_HEADER,     IDC_COMBO_DOUBLE,
};
// Adding or removing a locked control means changing this count as well.
static_assert(std::size(kRunLockedControls) == 40);

constexpr const char* kWaitingInformation =
    QT_TRANSLATE_NOOP("CKestoDlg", "Connection Lost, Waiting To Reconnect!");

} // namespace

void CKestoDlg::OnButtonSend() {
    // Collects the typed command into m_strCommand before it is sent; the later UpdateData(false)
    // shows the members as the engine left them.
    UpdateData(true);
    m_engine.SendTyped(m_strCommand);
    UpdateData(false);
}

void CKestoDlg::OnButtonStart() {
    m_engine.StartRun();
}

void CKestoDlg::OnButtonStop() {
    m_engine.StopRun();
}

// Locking and freeing walk the same table, so a control added there is covered both ways. The
// table has no stop button, which leaves a run stoppable.
void CKestoDlg::EnableRunControls(bool enable) {
    for (const int id : kRunLockedControls)
        EnableControl(id, enable);
}

void CKestoDlg::OnEngineEvent(EngineEvent event) {
    switch (event) {
    // The port, rate and open controls stay disabled from identification until PortFreed enables
    // them again.
    case EngineEvent::Identified:
        EnableControl(IDC_COMBO_PORT, false);
        EnableControl(IDC_COMBO_RATE, false);
        EnableControl(IDC_BUTTON_OPEN, false);
        break;
    case EngineEvent::ReplyLineFed:
        ScrollToEnd(IDC_EDIT_LOG);
        SetMultiLineText(IDC_EDIT_TEST, m_strTestText, "\r\n");
        ScrollToEnd(IDC_EDIT_TEST);
        break;
    case EngineEvent::RunControlsLocked:
        EnableRunControls(false);
        break;
    case EngineEvent::RunControlsFreed:
        EnableRunControls(true);
        // Only queues the archiving, which runs after the current tick is over.
        ArchiveRunEvent(event);
        break;
    case EngineEvent::RunRecording:
        // The archiver learns of the run before the trend window may open.
        ArchiveRunEvent(event);
        if (trend_settings::ShowAtStart())
            OpenTrendWindow();
        break;
    case EngineEvent::PortFreed:
        EnableControl(IDC_COMBO_PORT, true);
        EnableControl(IDC_COMBO_RATE, true);
        EnableControl(IDC_BUTTON_OPEN, true);
        break;
    case EngineEvent::WaitingForLine:
        // Sets only the member; the text appears at the next transfer to the controls.
        m_strInformation = framework::FromQString(tr(kWaitingInformation));
        break;
    case EngineEvent::Reconnected:
        SetDlgItemText(IDC_COMBO_PORT, m_strPort);
        break;
    case EngineEvent::RestoreEnded:
        // This box holds up the forwarding below, so the procedure window hears of RestoreEnded
        // only after it is closed.
        framework::MessageBox(this, tr("Restore Parameters End!"));
        break;
    case EngineEvent::StopEnded:
    // What the window shows of these it shows from the members.
    case EngineEvent::RunEnded:
    case EngineEvent::StateChanged:
    case EngineEvent::StopStateRead:
        break;
    }
    // The procedure window does not exist until it is first opened. It receives every kind of
    // event, including those that change nothing here.
    if (m_pProcedureWnd)
        m_pProcedureWnd->OnEngineEvent(event);
}
