/*
 * Hands the typed command, START and STOP to the engine and turns the engine's events into changes
 * of the window: controls locked or freed, texts scrolled, messages shown, the trend window
 * opened. The button handlers judge nothing themselves; what came of a start returns through
 * OnEngineEvent, and a refusal is read from m_start.verdict. The procedure window, once it has
 * been built, gets each event after this window has dealt with it.
 */
#include "app/KestoDlg.h"

#include "app/ProcedureWindow.h"

#include "app/TrendSettings.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "ui/ControlIds.h"

#include <QTimer>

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
// Ten rows of four: whoever adds or drops a control must change this number too. The list holds no
// stop button, so locking the controls leaves a run stoppable, and no port controls, which follow
// Identified and PortFreed instead.
static_assert(std::size(kRunLockedControls) == 40);

// Why a start was refused, by StartVerdict; nothing where the window says it otherwise (a
// dropped connection) or the operator asked for it (a stop first).
const char* StartRefusalText(StartVerdict verdict) {
    // The texts are only marked for translation here; ReportStartRefused passes them to tr when it
    // shows them. They are string literals, so the pointer is still good when the delayed message
    // uses it.
    switch (verdict) {
    case StartVerdict::Testing:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "The instrument is testing; stop it with STOP. No start command "
                                 "was sent.");
    case StartVerdict::Discharging:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "The instrument is discharging after a test; press START again "
                                 "once it has stopped. No start command was sent.");
    case StartVerdict::InError:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "The instrument reports an error. No start command was sent.");
    case StartVerdict::Unreadable:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "The instrument's state reply cannot be read, so it may be "
                                 "testing; stop it with STOP. No start command was sent.");
    case StartVerdict::NoReply:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "The instrument did not say whether it is testing. No start "
                                 "command was sent.");
    case StartVerdict::Stopped:
    case StartVerdict::ConnectionEnded:
    case StartVerdict::Cancelled:
        break;
    }
    return nullptr;
}

constexpr const char* kWaitingInformation =
    QT_TRANSLATE_NOOP("CKestoDlg", "Connection Lost, Waiting To Reconnect!");

} // namespace

void CKestoDlg::OnButtonSend() {
    // The first UpdateData collects the typed text into m_strCommand; the second shows the members
    // again, with whatever the send left in them.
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

void CKestoDlg::ReportStartRefused() {
    // No verdict at all and a verdict without a text both give null here, and then no message
    // appears.
    const char* text = m_start.verdict ? StartRefusalText(*m_start.verdict) : nullptr;
    if (!text)
        return;
    // Shown once the tick that judged the state is over: a message runs an event loop, which
    // no tick may run inside.
    QTimer::singleShot(0, this, [this, text] { framework::MessageBox(this, tr(text)); });
}

// Sets all the listed controls alike and keeps no note of their earlier state, so freeing them
// also enables one that was off before the run.
void CKestoDlg::EnableRunControls(bool enable) {
    for (const int id : kRunLockedControls)
        EnableControl(id, enable);
}

void CKestoDlg::OnEngineEvent(EngineEvent event) {
    // There is no default case, so a compiler with switch warnings on can point out an event that
    // was added without being handled here.
    switch (event) {
    // The port, its rate and the open button stay locked from here until PortFreed, whatever the
    // run controls do in between.
    case EngineEvent::Identified:
        EnableControl(IDC_COMBO_PORT, false);
        EnableControl(IDC_COMBO_RATE, false);
        EnableControl(IDC_BUTTON_OPEN, false);
        break;
    case EngineEvent::ReplyLineFed:
        ScrollToEnd(IDC_EDIT_LOG);
        // The text is set before the box is scrolled, so that the end scrolled to is the end of
        // the new text.
        SetMultiLineText(IDC_EDIT_TEST, m_strTestText, "\r\n");
        ScrollToEnd(IDC_EDIT_TEST);
        break;
    case EngineEvent::RunControlsLocked:
        EnableRunControls(false);
        break;
    case EngineEvent::RunControlsFreed:
        EnableRunControls(true);
        ArchiveRunEvent(event);
        break;
    case EngineEvent::RunRecording:
        ArchiveRunEvent(event);
        // The setting is read at each run's start, so a change to it counts from the next run on.
        if (trend_settings::ShowAtStart())
            OpenTrendWindow();
        break;
    case EngineEvent::PortFreed:
        EnableControl(IDC_COMBO_PORT, true);
        EnableControl(IDC_COMBO_RATE, true);
        EnableControl(IDC_BUTTON_OPEN, true);
        break;
    case EngineEvent::WaitingForLine:
        // Only the member changes here; the text reaches the window when the members are next
        // shown.
        m_strInformation = framework::FromQString(tr(kWaitingInformation));
        break;
    case EngineEvent::Reconnected:
        // Written straight to the one control, so that the other boxes are not filled from their
        // members as well.
        SetDlgItemText(IDC_COMBO_PORT, m_strPort);
        break;
    case EngineEvent::RestoreEnded:
        framework::MessageBox(this, tr("Restore Parameters End!"));
        break;
    case EngineEvent::StartChecked:
        ReportStartRefused();
        break;
    case EngineEvent::StopEnded:
    // What the window shows of these it shows from the members.
    case EngineEvent::RunEnded:
    case EngineEvent::StateChanged:
    case EngineEvent::StopStateRead:
        break;
    }
    // The cases above leave by break so that they all arrive here; a return in one of them would
    // keep its event from the procedure window.
    if (m_pProcedureWnd)
        m_pProcedureWnd->OnEngineEvent(event);
}
