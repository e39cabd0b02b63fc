// The prompt before a step takes only an answer given after it appeared: keys and clicks that
// come as it appears are passed over, Enter never answers it (no button is the default), and a
// click on "Start the step" once it is ready starts the step.
#include "app/StepPromptDialog.h"
#include "support/ProcedureText.h"
#include "support/ProcedureWindowOnSimulator.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {

// The keys an operator may hit without meaning to answer: to wake the screen, to confirm
// something else, or out of habit.
constexpr Qt::Key kStrayKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Y,
                                  Qt::Key_Escape};

// Every stray key, sent to the dialog, to whatever has the focus and to each button, as
// events already queued and as events delivered now; and a click on each button.
void TypeAhead(StepPromptDialog& prompt) {
    QList<QWidget*> targets{&prompt, prompt.GoOnButton(), prompt.AbortButton()};
    if (QWidget* focus = QApplication::focusWidget())
        targets << focus;
    for (QWidget* target : targets)
        for (const Qt::Key key : kStrayKeys) {
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QTest::keyClick(target, key);
        }
    QTest::mouseClick(prompt.GoOnButton(), Qt::LeftButton);
    QTest::mouseClick(prompt.AbortButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Enter and Return, which answer a dialog that has a default button.
void PressEnter(StepPromptDialog& prompt) {
    for (QWidget* target :
         {static_cast<QWidget*>(&prompt), static_cast<QWidget*>(prompt.GoOnButton())})
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
    QCoreApplication::processEvents();
}

TEST(StepPromptDialog, NoButtonIsTheDefaultAndBothWaitForTheGuard) {
    StepPromptDialog prompt("Step 2 of 2: V-E at 500 V", "Move the line lead to V.", nullptr);
    int answers = 0;
    QObject::connect(&prompt, &QDialog::finished, [&](int) { ++answers; });
    prompt.open();
    for (QPushButton* button : {prompt.GoOnButton(), prompt.AbortButton()}) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(prompt.Guarded());
    TypeAhead(prompt);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(prompt.isVisible());

    ASSERT_TRUE(RunEventsUntil([&] { return !prompt.Guarded(); }, 5000));
    EXPECT_TRUE(prompt.GoOnButton()->isEnabled());
    EXPECT_NE(QApplication::focusWidget(), prompt.GoOnButton()) << "no button takes the focus";
    PressEnter(prompt);
    EXPECT_EQ(answers, 0) << "Enter answers nothing";
    QTest::mouseClick(prompt.GoOnButton(), Qt::LeftButton);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
}

// Shown again, the prompt is guarded again.
TEST(StepPromptDialog, EachShowingIsGuarded) {
    StepPromptDialog prompt("Step 1 of 1: U-E at 250 V", "Connect U.", nullptr);
    prompt.show();
    ASSERT_TRUE(RunEventsUntil([&] { return !prompt.Guarded(); }, 5000));
    prompt.hide();
    prompt.show();
    EXPECT_TRUE(prompt.Guarded());
    EXPECT_FALSE(prompt.GoOnButton()->isEnabled());
}

using StepPromptOnSimulatorTest = ProcedureWindowOnSimulator;

// On the simulator: what is typed as the prompt appears starts nothing; the button clicked
// once it is ready starts the step.
TEST_F(StepPromptOnSimulatorTest, AKeyTypedAheadStartsNoStep) {
    Choose(ProcedureText(
        "two", {{"U-E", 250, "2s"},
                {"V-E", 500, "2s", "Move the line lead to V. Earth U and W with the frame."}}));
    window->show();
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return window->Prompt() != nullptr; }, kLimitMs));
    StepPromptDialog& prompt = *window->Prompt();
    TypeAhead(prompt);
    RunEventsUntil([&] { return !window->Prompt() || !prompt.Guarded(); }, 5000);
    ASSERT_NE(window->Prompt(), nullptr) << "answered by a key typed ahead";
    PressEnter(prompt);
    // Time enough for a start to show in the simulator's log.
    RunEventsUntil([] { return false; }, 800);
    ASSERT_NE(window->Prompt(), nullptr) << "answered by Enter";
    EXPECT_TRUE(window->Runner()->Asking());
    EXPECT_EQ(Received(":START"), 1);
    EXPECT_EQ(Received(":VOLTAGE 500"), 0);
    prompt.grab().save(ScreenshotDir() + "/procedure-prompt-ready.png");

    QTest::mouseClick(prompt.GoOnButton(), Qt::LeftButton);
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Completed);
    EXPECT_EQ(Received(":START"), 2);
}

} // namespace
