// How the window ends: with a run going, the instrument is not left testing unless the operator
// chose so.
#include "app/KestoDlg.h"

#include "framework/Services.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstddef>
#include <vector>

namespace {

// The engine ends a stop within 2 s of ticks; this only guards against ticks that stopped.
constexpr int kStopWaitMs = 10000;
constexpr int kStopCheckMs = 20;

} // namespace

bool CKestoDlg::CanEnd() {
    const bool procedure = ProcedureRunning();
    if (!m_bMeasuring && !procedure)
        return !m_bRecordsUnsaved ||
               framework::AskYesNo(this, tr("The test records have not been saved. Exit anyway?"));
    // One question, the unsaved records in it: the test may go on under the instrument's own
    // measure time, but only because the operator chose so. Nothing is abandoned before the
    // answer: meanwhile the step under way runs on and the procedure starts no next one.
    QString text = m_bMeasuring ? tr("A test is running on the instrument.")
                                : tr("A procedure is under way: its next step has not started.");
    if (m_bRecordsUnsaved)
        text += QLatin1Char('\n') + tr("The test records have not been saved.");
    enum Answer { StopAndClose, LeaveTesting, GoBack };
    struct Choice {
        QString button;
        Answer answer;
    };
    std::vector<Choice> choices;
    if (m_bMeasuring)
        choices = {{tr("Stop the test and close"), StopAndClose},
                   {tr("Close, leave it testing"), LeaveTesting}};
    else
        choices = {{tr("End the procedure and close"), StopAndClose}};
    choices.push_back({tr("Go back"), GoBack});
    std::vector<QString> buttons;
    buttons.reserve(choices.size());
    for (const Choice& choice : choices)
        buttons.push_back(choice.button);
    HoldProcedure(true);
    const int chosen = framework::AskChoice(this, text, buttons);
    HoldProcedure(false);
    const Answer answer = chosen >= 0 && chosen < static_cast<int>(choices.size())
                              ? choices[static_cast<std::size_t>(chosen)].answer
                              : GoBack;
    if (answer == GoBack)
        return false;
    if (answer == LeaveTesting) {
        AbandonProcedure();
        return true;
    }
    if (StopRunBeforeEnd())
        return true;
    framework::MessageBox(this, tr("The instrument did not confirm the stop: it may still be "
                                   "testing. The program stays open."));
    return false;
}

void CKestoDlg::EndOnSignal() {
    // Nobody is left to see the run: it is stopped, and a procedure sends back the settings it
    // found before the line is given up.
    if (m_bMeasuring || ProcedureRunning())
        StopRunBeforeEnd();
    AbandonProcedure();
    m_engine.Shutdown();
    // Ends every event loop, a message box's or a file dialog's included: nobody may be there
    // to answer them.
    QCoreApplication::exit(0);
}

void CKestoDlg::AbandonProcedure() {
    if (m_pProcedureWnd)
        m_pProcedureWnd->Abandon();
}

void CKestoDlg::HoldProcedure(bool held) {
    if (m_pProcedureWnd)
        m_pProcedureWnd->Hold(held);
}

bool CKestoDlg::StopRunBeforeEnd() {
    // A procedure stops its step itself, and so starts no next one while the ticks go on; the
    // stop goes as on every ending (also when nothing runs), so that its confirmation is fresh.
    if (ProcedureRunning())
        m_pProcedureWnd->Abort();
    if (!m_stop.pending)
        m_engine.StopForGood();
    // The procedure, once its step is over, sends back the settings it found.
    const auto over = [this] { return !m_stop.pending && !ProcedureRunning(); };
    if (!over()) {
        QEventLoop wait;
        QTimer check;
        connect(&check, &QTimer::timeout, &wait, [&over, &wait] {
            if (over())
                wait.quit();
        });
        check.start(kStopCheckMs);
        QTimer::singleShot(kStopWaitMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    AbandonProcedure();
    return m_stop.report.Confirmed();
}
