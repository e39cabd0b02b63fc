// Closing during a procedure asks before it ends anything: the main window's question (Escape,
// the close box) and the Procedure window's own. "Go back" leaves the procedure and its run as
// they were, the procedure going on to its end; while the question is up no next step starts,
// and the Procedure window shows the instrument's state as it changes.
#include "support/ProcedureText.h"
#include "support/ProcedureWindowOnSimulator.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <ostream>

namespace {

enum MainAnswer { StopAndClose, LeaveTesting, GoBack };

void PressEscape(CKestoDlg& dlg) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg.GetDlgItem(IDC_EDIT_UPPER), &press);
}

class ProcedureClosingTest : public ProcedureWindowOnSimulator {
protected:
    // Two short steps at rising voltages, the first under way.
    void StartTwoSteps(const std::string& first) {
        Choose(ProcedureText("two", {{"U-E", 250, first}, {"V-E", 500, "2s"}}));
        ASSERT_TRUE(window->Start());
        ASSERT_TRUE(RunEventsUntil(
            [&] { return dlg.m_strState == "Test" && RecordsOfLastRun() >= 1; }, kLimitMs));
    }
    void AwaitTheEnd() {
        ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    }
};

struct MainAnswerCase {
    const char* name;
    MainAnswer answer;
    bool closes;
    long stops;       // :STOP sent once the answer is carried out
    bool goesOn;      // the procedure still runs after the answer
    ProcedureEnd end; // how the procedure ended in the end
};

void PrintTo(const MainAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowClosingTest : public ProcedureClosingTest,
                              public ::testing::WithParamInterface<MainAnswerCase> {};

TEST_P(MainWindowClosingTest, EscapeMidStepAsksFirstAndDoesWhatWasChosen) {
    const MainAnswerCase& c = GetParam();
    StartTwoSteps("4s");
    services.choice = c.answer;
    PressEscape(dlg);
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("A test is running"), std::string::npos);
    EXPECT_EQ(dlg.isVisible(), !c.closes);
    EXPECT_EQ(window->Running(), c.goesOn);
    EXPECT_EQ(Received(":STOP"), c.stops);
    if (c.answer == StopAndClose) {
        const std::vector<std::string> received = ReceivedLines(log);
        EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
        EXPECT_GT(IndexOf(received, ":VOLTAGE 500"), IndexOf(received, ":STOP"))
            << "the voltage found is sent back once the step is stopped";
        EXPECT_TRUE(dlg.m_stop.report.Confirmed());
        EXPECT_EQ(dlg.m_strState, "Stop");
        EXPECT_EQ(StateShown(0), "ended early");
    }
    if (c.answer == LeaveTesting) {
        EXPECT_TRUE(dlg.m_bMeasuring) << "nothing was asked of the instrument";
    }
    AwaitTheEnd();
    EXPECT_EQ(window->Runner()->End(), c.end);
    if (c.goesOn) {
        EXPECT_EQ(Received(":START"), 2) << "the next step ran";
        EXPECT_EQ(Received(":STOP"), 0);
        EXPECT_EQ(StateShown(0), "done");
        EXPECT_EQ(StateShown(1), "done");
    } else {
        EXPECT_EQ(Received(":START"), 1);
        EXPECT_EQ(StateShown(1), "not run");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowClosingTest,
                         ::testing::Values(MainAnswerCase{"StopTheTestAndClose", StopAndClose, true,
                                                          1, false, ProcedureEnd::Aborted},
                                           MainAnswerCase{"CloseLeavingItTesting", LeaveTesting,
                                                          true, 0, false, ProcedureEnd::Aborted},
                                           MainAnswerCase{"GoBack", GoBack, false, 0, true,
                                                          ProcedureEnd::Completed}),
                         [](const auto& info) { return std::string(info.param.name); });

// The question left up while the step ends on the instrument's timer: no next step starts
// meanwhile, the window shows the step done and the instrument stopped; after "Go back" the
// procedure goes on to its end.
TEST_F(ProcedureClosingTest, WhileTheQuestionIsUpNoNextStepStartsAndTheStateFollows) {
    StartTwoSteps("2s");
    long startsWhileAsked = -1;
    QString stepShown;
    QStringList labelsShown;
    framework::GetServices().askChoice = [&](QWidget*, const std::string&,
                                             const std::vector<std::string>&) {
        RunEventsUntil([&] { return window->Runner()->Outcomes()[0].ending.has_value(); },
                       kLimitMs);
        // Long enough for the next step to have started, were it not held.
        RunEventsUntil([] { return false; }, 1500);
        startsWhileAsked = Received(":START");
        stepShown = StateShown(0);
        for (const QLabel* label : window->findChildren<QLabel*>())
            labelsShown << label->text();
        return static_cast<int>(GoBack);
    };
    PressEscape(dlg);
    EXPECT_EQ(startsWhileAsked, 1);
    EXPECT_EQ(stepShown, "done");
    EXPECT_TRUE(labelsShown.contains("Instrument: Stop")) << labelsShown.join('|').toStdString();
    EXPECT_FALSE(labelsShown.contains("Instrument: Test"));
    EXPECT_TRUE(dlg.isVisible());
    AwaitTheEnd();
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Completed);
    EXPECT_EQ(Received(":START"), 2);
    EXPECT_EQ(Received(":STOP"), 0);
}

// Between two steps (the question asked while the first step's run is over and the second's
// prompt awaits) the main window asks too, and ending the procedure sends back what it found.
TEST_F(ProcedureClosingTest, BetweenStepsTheMainWindowAsksBeforeEndingTheProcedure) {
    Choose(ProcedureText("two", {{"U-E", 250, "2s"}, {"V-E", 500, "2s", "Move the lead to V."}}));
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return window->Prompt() != nullptr; }, kLimitMs));
    services.choice = 1; // Go back
    PressEscape(dlg);
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("A procedure is under way"), std::string::npos);
    ASSERT_EQ(services.choiceButtons.size(), 2u);
    EXPECT_EQ(services.choiceButtons[1], "Go back");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(window->Runner()->Asking()) << "the prompt still waits";

    services.choice = 0; // End the procedure and close
    PressEscape(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Aborted);
    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_GT(IndexOf(received, ":VOLTAGE 500"), IndexOf(received, ":START"))
        << "the voltage found is sent back";
}

struct WindowAnswerCase {
    const char* name;
    int answer; // the Procedure window's question: 0 aborts and closes, 1 goes back
    bool closes;
    ProcedureEnd end;
    long starts; // :START in all
};

void PrintTo(const WindowAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureWindowCloseTest : public ProcedureClosingTest,
                                 public ::testing::WithParamInterface<WindowAnswerCase> {};

TEST_P(ProcedureWindowCloseTest, TheCloseBoxAsksFirst) {
    const WindowAnswerCase& c = GetParam();
    window->show();
    StartTwoSteps("3s");
    services.choice = c.answer;
    window->close();
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("A procedure is under way"), std::string::npos);
    EXPECT_EQ(window->isVisible(), !c.closes);
    AwaitTheEnd();
    EXPECT_EQ(window->Runner()->End(), c.end);
    EXPECT_EQ(Received(":START"), c.starts);
    const std::vector<std::string> received = ReceivedLines(log);
    if (c.end == ProcedureEnd::Aborted)
        EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    else
        EXPECT_EQ(CountOf(received, ":STOP"), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProcedureWindowCloseTest,
                         ::testing::Values(WindowAnswerCase{"AbortTheProcedureAndClose", 0, true,
                                                            ProcedureEnd::Aborted, 1},
                                           WindowAnswerCase{"GoBack", 1, false,
                                                            ProcedureEnd::Completed, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
