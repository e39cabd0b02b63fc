// How the window ends: with a run going, the instrument is not left testing unless the operator
// chose so.
#include "app/KestoDlg.h"

#include "framework/Services.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// The engine ends a stop within 2 s of ticks; this only guards against ticks that stopped.
constexpr int kStopWaitMs = 10000;
constexpr int kStopCheckMs = 20;

} // namespace

bool CKestoDlg::CanEnd() {
    // Ticks go on while a question is up: a procedure starts no next step meanwhile, whatever
    // the answer. Its run under way, if any, is asked about as any run.
    AbandonProcedure();
    if (!m_bMeasuring)
        return !m_bRecordsUnsaved ||
               framework::AskYesNo(this, tr("The test records have not been saved. Exit anyway?"));
    // One question, the unsaved records in it: the test may go on under the instrument's own
    // measure time, but only because the operator chose so.
    QString text = tr("A test is running on the instrument.");
    if (m_bRecordsUnsaved)
        text += QLatin1Char('\n') + tr("The test records have not been saved.");
    enum Answer { StopAndClose, LeaveTesting, GoBack };
    const int answer = framework::AskChoice(
        this, text, {tr("Stop the test and close"), tr("Close, leave it testing"), tr("Go back")});
    if (answer == LeaveTesting)
        return true;
    if (answer != StopAndClose)
        return false;
    if (StopRunBeforeEnd())
        return true;
    framework::MessageBox(this, tr("The instrument did not confirm the stop: it may still be "
                                   "testing. The program stays open."));
    return false;
}

void CKestoDlg::EndOnSignal() {
    AbandonProcedure();
    // Nobody is left to see the run.
    if (m_bMeasuring)
        StopRunBeforeEnd();
    m_engine.Shutdown();
    // Ends every event loop, a message box's or a file dialog's included: nobody may be there
    // to answer them.
    QCoreApplication::exit(0);
}

void CKestoDlg::AbandonProcedure() {
    if (m_pProcedureWnd)
        m_pProcedureWnd->Abandon();
}

bool CKestoDlg::StopRunBeforeEnd() {
    // While the stop is awaited the ticks go on: no next step of a procedure may start.
    AbandonProcedure();
    m_engine.StopForGood();
    if (m_stop.pending) {
        QEventLoop wait;
        QTimer check;
        connect(&check, &QTimer::timeout, &wait, [this, &wait] {
            if (!m_stop.pending)
                wait.quit();
        });
        check.start(kStopCheckMs);
        QTimer::singleShot(kStopWaitMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return m_stop.report.Confirmed();
}
