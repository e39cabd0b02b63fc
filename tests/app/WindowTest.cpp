/*
 * Drives a real CKestoDlg through Qt events and direct handler calls, then checks what the user
 * would see: width, captions, visibility and dialog result. The fixture gives each test a newly
 * created and shown window along with its own FakeServices, in which the messages and questions
 * raised by the window are recorded. Key events are delivered synchronously, so a test can check
 * the outcome on the next line. The panel state starts collapsed, and each toggle flips it.
 */
#include "app/KestoDlg.h"
#include "support/FakeServices.h"
#include "support/Screenshots.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Pictures of the windows go to the build folder, for a look by eye.

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.Create();
        dlg.show();
    }
    void PressKey(QWidget* target, int key) {
        // sendEvent runs the handlers before it returns and does not take ownership, so the event
        // may live on the stack; the target needs no keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // Declared before the dialog so that it is constructed first and destroyed last: the window
    // never outlives its services.
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(WindowTest, OpensNarrowAndTheToggleReturnsExactlyToTheStartWidth) {
    const int startWidth = dlg.width();
    EXPECT_EQ(startWidth, dlg.m_nFullWidth - dlg.m_nPanelWidth);
    // The group's left edge lies at or beyond the right edge of the narrow window, so none of it
    // shows until the panel opens.
    EXPECT_LE(startWidth, dlg.GetDlgItem(IDC_GROUP_SEND_RECEIVE)->x());

    dlg.OnButtonPanel();
    EXPECT_EQ(dlg.width(), dlg.m_nFullWidth);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_BUTTON_PANEL), "<<");
    EXPECT_EQ(dlg.m_bExpanded, 1);

    dlg.OnButtonPanel();
    EXPECT_EQ(dlg.width(), startWidth);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_BUTTON_PANEL), ">>");
    EXPECT_EQ(dlg.m_bExpanded, 0);
}

TEST_F(WindowTest, ToggleButtonIsRoutedToThePanelHandler) {
    dlg.Item<QPushButton>(IDC_BUTTON_PANEL)->click();
    EXPECT_EQ(dlg.m_bExpanded, 1);
}

TEST_F(WindowTest, WritesScreenshots) {
    const QString dir = ScreenshotDir();
    // Must be grabbed before the toggle, as both pictures come from the same window.
    const QImage narrow = dlg.grab().toImage();
    dlg.OnButtonPanel();
    const QImage expanded = dlg.grab().toImage();
    EXPECT_LT(narrow.width(), expanded.width());
    EXPECT_TRUE(narrow.save(dir + QStringLiteral("/main-narrow.png")));
    EXPECT_TRUE(expanded.save(dir + QStringLiteral("/main-expanded.png")));
}

TEST_F(WindowTest, EveryCaptionFitsItsControl) {
    for (QWidget* child : dlg.findChildren<QWidget*>()) {
        QString text;
        // Widgets of other kinds leave the text empty and are skipped. A check box 100 pixels wide
        // has 80 left for its caption.
        int room = child->width();
        if (auto* label = qobject_cast<QLabel*>(child)) {
            text = label->text();
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            text = check->text();
            room -= 20; // the box itself and its gap
        } else if (auto* button = qobject_cast<QPushButton*>(child)) {
            text = button->text();
        }
        if (text.isEmpty())
            continue;
        EXPECT_LE(child->fontMetrics().horizontalAdvance(text), room) << text.toStdString();
    }
}

TEST_F(WindowTest, EnterInAnEditEndsTheWindow) {
    PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(WindowTest, EnterWithAnInvalidIntervalKeepsTheWindowOpen) {
    dlg.Item<QLineEdit>(IDC_EDIT_INTERVAL)->setText(QStringLiteral("0"));
    // Setting the text may already have raised a message; clearing here ties the last one to the
    // Enter key.
    services.messages.clear();
    PressKey(dlg.GetDlgItem(IDC_COMBO_COMMAND), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back(), "“请填入一个在1和9999之间的整数。”");
}

TEST_F(WindowTest, EscapeEndsTheWindow) {
    PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(services.questions.empty());
}

TEST_F(WindowTest, UnsavedRecordsAreNotThrownAwayWithoutAsking) {
    dlg.m_bRecordsUnsaved = true;
    services.answerYes = false;
    dlg.close(); // the close box
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(services.questions.size(), 1u);

    // The first refusal must not be remembered: Escape asks again, which makes two questions in
    // total.
    services.answerYes = true;
    PressKey(dlg.GetDlgItem(IDC_EDIT_UPPER), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(services.questions.size(), 2u);
}

TEST_F(WindowTest, EnterOnAPushButtonPressesIt) {
    // On a button, Enter toggles the panel instead of accepting the dialog as it does in an edit.
    PressKey(dlg.GetDlgItem(IDC_BUTTON_PANEL), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_bExpanded, 1);
}

TEST_F(WindowTest, AboutItemShowsTheAboutBox) {
    QString title;
    QString text;
    // Queued before the box opens, because the call below returns only once the box is closed; the
    // timer fires inside the box's own event loop. The captured locals outlive that call.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        for (QLabel* label : about->findChildren<QLabel*>())
            text += label->text();
        EXPECT_TRUE(about->grab().save(ScreenshotDir() + QStringLiteral("/about.png")));
        about->close();
    });
    dlg.OnSysCommand(IDM_ABOUTBOX);
    EXPECT_EQ(title.toStdString(), "关于 Kesto");
    EXPECT_TRUE(text.contains(QStringLiteral("Varno Sample Application 1.0 版")));
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
