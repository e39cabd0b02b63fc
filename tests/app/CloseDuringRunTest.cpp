// Closing the window while a test runs asks first, in one question with the unsaved records:
// stop the test and close, close and leave it testing, or go back. With no run going, closing
// asks nothing new and sends nothing.
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "support/SimulatorLog.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "support/WindowOnSimulator.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The values double as indexes into services.choiceButtons and as the answer put in
// services.choice, so their order must be that of the buttons: GoBack is 2, the last of three.
enum Answer { StopAndClose, LeaveTesting, GoBack };

// sendEvent delivers the key before it returns, so whatever the key sets off, the question
// included, has happened by the time a test looks.
void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The window on the simulator, its settings read back.
class CloseDuringRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenWindowOnSimulator(dlg, instrument.Link(), dir.path() / "runs", 20000));
    }
    // Waits until the dialog itself shows the state "Test", so that the key press that follows
    // meets a run and not one still being started.
    void StartTest() {
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
        dlg.OnButtonStart();
        ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_strState == "Test"; }, 10000));
    }
    // Counts whole lines equal to ":STOP" in the simulator's log, that is, what arrived at the
    // instrument and not what the window believes it sent.
    long Stops() {
        const std::vector<std::string> lines = ReceivedLines(log);
        return std::count(lines.begin(), lines.end(), ":STOP");
    }

    // The order matters: `log` is built from `dir`, and `instrument` is started with `log`.
    // Destruction runs backwards, so the dialog goes first, then the simulator, and the directory
    // with the log last.
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    SimulatorProcess instrument{{"--log", log}};
    FakeServices services;
    CKestoDlg dlg;
};

// One answer with what must follow from it: whether the window closes and how many stop commands
// reach the instrument.
struct AnswerCase {
    const char* name;
    Answer answer;
    bool closes;
    long stops; // stop commands sent
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseQuestionTest : public CloseDuringRunTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CloseQuestionTest, EscapeDuringARunAsksAndDoesWhatWasChosen) {
    const AnswerCase& c = GetParam();
    StartTest();
    // Set before the key press, because the question is asked and answered inside PressKey.
    services.choice = c.answer;
    PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Escape);
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("A test is running"), std::string::npos);
    // Fatal, since the next check indexes the list with GoBack.
    ASSERT_EQ(services.choiceButtons.size(), 3u);
    EXPECT_EQ(services.choiceButtons[GoBack], "Go back") << "the last button changes nothing";
    EXPECT_EQ(dlg.isVisible(), !c.closes);
    // No events are run between the key press and this count, so for StopAndClose the ":STOP" must
    // already be in the log when the key press returns.
    EXPECT_EQ(Stops(), c.stops);
    if (c.answer == StopAndClose) {
        EXPECT_EQ(dlg.m_stop.report.state, StopState::Stopped);
        EXPECT_EQ(dlg.m_strState, "Stop");
    } else {
        // Holds for LeaveTesting too, where the window is closed: with no stop sent, the run is
        // still on.
        EXPECT_TRUE(dlg.m_bMeasuring) << "nothing was asked of the instrument";
    }
    EXPECT_TRUE(services.messages.empty());
}

// The last argument turns each case into a test name, which GoogleTest allows only letters, digits
// and underscores, so the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         ::testing::Values(AnswerCase{"StopTheTestAndClose", StopAndClose, true, 1},
                                           AnswerCase{"CloseLeavingItTesting", LeaveTesting, true,
                                                      0},
                                           AnswerCase{"GoBack", GoBack, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseDuringRunTest, WithNoRunGoingClosingAsksNothingNewAndSendsNothing) {
    // Opening the window has already sent commands, so the test compares with this count and not
    // with zero.
    const std::size_t sent = ReceivedLines(log).size();
    PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(services.questions.empty());
    // Gives events still queued a turn, so that a command sent late would show in the count below.
    QApplication::processEvents();
    EXPECT_EQ(ReceivedLines(log).size(), sent);
}

// Every way of closing asks the same question before the first record too, the unsaved records
// in it; no line is needed to go back.
struct Closing {
    const char* name;
    std::function<void(CKestoDlg&)> close;
};

void PrintTo(const Closing& c, std::ostream* os) {
    *os << c.name;
}

// Needs no simulator: the run is feigned by setting the dialog's flags, which is enough because
// every case goes back.
class WaysOfClosingTest : public ::testing::TestWithParam<Closing> {};

TEST_P(WaysOfClosingTest, AskDuringARun) {
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    dlg.show();
    dlg.m_bMeasuring = 1;
    dlg.m_bRecordsUnsaved = true;
    services.choice = GoBack;
    GetParam().close(dlg);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("A test is running"), std::string::npos);
    EXPECT_NE(services.questions[0].find("not been saved"), std::string::npos);
    // Ends the feigned run, so the dialog is not destroyed while marked as measuring.
    dlg.m_bMeasuring = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WaysOfClosingTest,
    ::testing::Values(
        Closing{"Escape",
                [](CKestoDlg& dlg) { PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Escape); }},
        Closing{"EnterInAnEdit",
                [](CKestoDlg& dlg) { PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Return); }},
        Closing{
            "EnterInTheCommandBox",
            [](CKestoDlg& dlg) { PressKey(dlg.GetDlgItem(IDC_COMBO_COMMAND), Qt::Key_Return); }},
        Closing{"CloseBox", [](CKestoDlg& dlg) { dlg.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
