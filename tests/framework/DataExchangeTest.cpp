/*
 * Checks how a dialog moves values between its members and its Qt controls. TestDialog binds its
 * controls in DoDataExchange; UpdateData(false) shows the members and UpdateData(true) collects
 * them, stopping at an integer it refuses. The fixture calls Create before a test reaches for a
 * control, and FakeServices records the message a refusal gives. Further tests show the same
 * members twice, with or without a change to a control in between, and follow a multi-line box as
 * its text grows, is replaced or is edited.
 */
#include "framework/Dialog.h"
#include "support/FakeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using framework::ControlKind;

// These ids tie a template entry to its binding in DoDataExchange and to the lookups in the tests,
// so the three have to agree.
enum { kEdit = 10, kCombo = 11, kCheck = 12, kInterval = 13, kAfter = 14, kLog = 15 };

// The order of the combo items matters to the tests: OFF stands before ON, and CONTINUE before the
// shorter CONT, so a prefix can fit several items and the first has to win.
framework::DialogTemplate TestTemplate() {
    return {500,
            "test",
            200,
            200,
            9,
            {
                {kEdit, ControlKind::Edit, "", 5, 5, 60, 14, 1},
                {kCombo,
                 ControlKind::ComboBox,
                 "",
                 5,
                 25,
                 60,
                 50,
                 2,
                 framework::StyleNone,
                 {"OFF", "ON", "CONTINUE", "CONT"}},
                {kCheck, ControlKind::CheckBox, "Check", 5, 45, 60, 10, 3},
                {kInterval, ControlKind::Edit, "", 5, 60, 60, 14, 4},
                {kAfter, ControlKind::Edit, "", 5, 80, 60, 14, 5},
                {kLog, ControlKind::MultiLineEdit, "", 80, 5, 100, 100, 6},
            }};
}

// The starting values differ from what the tests type, so a member that was not collected can be
// told from one that was.
class TestDialog : public framework::Dialog {
public:
    TestDialog() : framework::Dialog(TestTemplate()) {}
    std::string edit = "start";
    std::string combo;
    int check = 0;
    int interval = 1;
    std::string after = "after";
    std::string log;
    int editChanges = 0;

protected:
    // The order of the bindings is part of what is tested: edit comes before the interval and
    // after comes behind it, which shows where a refused collection stops.
    void DoDataExchange(framework::DataExchange& dx) override {
        dx.Text(kEdit, edit);
        dx.ComboText(kCombo, combo);
        dx.Check(kCheck, check);
        dx.Integer(kInterval, interval, 1, 9999);
        dx.Text(kAfter, after);
        dx.Text(kLog, log);
    }
    // Counts text changes of kEdit alone, so a test can tell whether a transfer raised a
    // notification.
    bool RouteNotification(int id, framework::Notify notify, int) override {
        if (id == kEdit && notify == framework::Notify::TextChanged)
            ++editChanges;
        return true;
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { dialog.Create(); }
    QComboBox* Combo() { return dialog.Item<QComboBox>(kCombo); }
    QLineEdit* Line(int id) { return dialog.Item<QLineEdit>(id); }
    QPlainTextEdit* Log() { return dialog.Item<QPlainTextEdit>(kLog); }

    // Declared before the dialog, so it is constructed first and destroyed last, and exists for
    // the dialog's whole life.
    FakeServices services;
    TestDialog dialog;
};

struct ComboCase {
    const char* member;
    int selected;     // -1: nothing selected
    const char* text; // what the combo's text field shows
};

class ComboShowTest : public DataExchangeTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(ComboShowTest, SelectsFirstItemBeginningWithTheMemberIgnoringCase) {
    dialog.combo = GetParam().member;
    dialog.UpdateData(false);
    EXPECT_EQ(Combo()->currentIndex(), GetParam().selected);
    EXPECT_EQ(Combo()->currentText().toStdString(), GetParam().text);
}

// "O" fits both OFF and ON and takes the first, index 0. "cont" takes CONTINUE at 2, although CONT
// at 3 is the exact match. "TRIGGER" fits no item, so nothing is selected but the text field still
// shows it.
INSTANTIATE_TEST_SUITE_P(Cases, ComboShowTest,
                         ::testing::Values(ComboCase{"ON", 1, "ON"}, ComboCase{"on", 1, "ON"},
                                           ComboCase{"O", 0, "OFF"},
                                           ComboCase{"cont", 2, "CONTINUE"},
                                           ComboCase{"TRIGGER", -1, "TRIGGER"},
                                           ComboCase{"", -1, ""}));

TEST_F(DataExchangeTest, CollectCopiesTextsAndChecksWhole) {
    Line(kEdit)->setText(QStringLiteral("  typed  "));
    // Begins with an item's text but is not an item; it has to come back as typed, not turned into
    // "ON".
    Combo()->setEditText(QStringLiteral("on by hand"));
    dialog.Item<QCheckBox>(kCheck)->setChecked(true);
    // Blanks around a number are accepted here, whereas the blanks in the text control above
    // belong to the value and are kept.
    Line(kInterval)->setText(QStringLiteral(" 30 "));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.edit, "  typed  ");
    EXPECT_EQ(dialog.combo, "on by hand");
    EXPECT_EQ(dialog.check, 1);
    EXPECT_EQ(dialog.interval, 30);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(DataExchangeTest, ShowWritesMembersAndIntervalAsDecimal) {
    dialog.interval = 250;
    dialog.check = 1;
    dialog.edit = "MΩ";
    dialog.UpdateData(false);
    EXPECT_EQ(Line(kInterval)->text(), QStringLiteral("250"));
    EXPECT_TRUE(dialog.Item<QCheckBox>(kCheck)->isChecked());
    EXPECT_EQ(Line(kEdit)->text(), QStringLiteral("MΩ"));
}

// The two refusals differ in what they leave behind. Text that is no integer keeps the member at
// 7, while a number outside 1 to 9999 is stored before it is refused, so "10000" leaves 10000 in
// the member. Both make UpdateData return false with one message.
struct IntervalCase {
    const char* text;
    int intervalAfter;
    const char* message;
};

class IntervalRefusalTest : public DataExchangeTest,
                            public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalRefusalTest, StopsCollectingAndKeepsLaterMembers) {
    dialog.interval = 7;
    dialog.UpdateData(false);
    Line(kEdit)->setText(QStringLiteral("before"));
    Line(kAfter)->setText(QStringLiteral("changed"));
    Line(kInterval)->setText(QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.edit, "before"); // bound before the interval: collected
    EXPECT_EQ(dialog.after, "after"); // bound after it: untouched
    EXPECT_EQ(dialog.interval, GetParam().intervalAfter);
    // An assertion that ends the test, since the next line indexes the first message.
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalRefusalTest,
    ::testing::Values(IntervalCase{"", 7, "请键入一个整数。"},
                      IntervalCase{"abc", 7, "请键入一个整数。"},
                      IntervalCase{"-0", 7, "请键入一个整数。"},
                      IntervalCase{"0", 0, "“请填入一个在1和9999之间的整数。”"},
                      IntervalCase{"10000", 10000, "“请填入一个在1和9999之间的整数。”"},
                      IntervalCase{"-3", -3, "“请填入一个在1和9999之间的整数。”"}));

TEST_F(DataExchangeTest, RefusedIntervalTakesTheFocus) {
    Line(kEdit)->setFocus();
    Line(kInterval)->setText(QStringLiteral("x"));
    dialog.UpdateData(true);
    // focusWidget gives the child that last asked for the focus, even while the window is not
    // active, so the dialog need not be shown.
    EXPECT_EQ(dialog.focusWidget(), Line(kInterval));
}

TEST_F(DataExchangeTest, NoNotificationDuringATransferButOutsideOne) {
    dialog.edit = "shown by transfer";
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.editChanges, 0);
    // setText emits textChanged just as typing does, so it serves as an edit made outside a
    // transfer.
    Line(kEdit)->setText(QStringLiteral("typed"));
    EXPECT_EQ(dialog.editChanges, 1);
}

// Showing unchanged members again skips controls nothing has touched since; whatever did touch
// one, the next showing must still put its member back.
struct ChangeBehindCase {
    const char* what;
    void (*change)(TestDialog&);
};

// GoogleTest finds this overload by the argument's type and prints the label in place of the
// struct's raw bytes.
void PrintTo(const ChangeBehindCase& change, std::ostream* out) {
    *out << change.what;
}

class ShowAgainTest : public DataExchangeTest,
                      public ::testing::WithParamInterface<ChangeBehindCase> {};

TEST_P(ShowAgainTest, PutsTheMemberBackInAControlChangedSinceItWasShown) {
    dialog.edit = "shown";
    // Matches CONTINUE at index 2 on the first showing, so the member and the text in the field
    // differ from the start.
    dialog.combo = "con";
    dialog.check = 1;
    dialog.interval = 42;
    dialog.UpdateData(false);
    // The members stay the same between the two showings. Comparing them with what was last shown
    // is therefore not enough to decide that a control can be skipped.
    GetParam().change(dialog);
    dialog.UpdateData(false);
    EXPECT_EQ(Line(kEdit)->text(), QStringLiteral("shown"));
    int first = 0; // the first item beginning with the member, in the list as it is now
    // Worked out from the present list because some cases alter it: CONTROL inserted at 0 gives 0,
    // and renaming item 2 to "C" gives 3. The loop ends only on a match, so a new case must leave
    // an item beginning with "con".
    while (!Combo()->itemText(first).startsWith(QStringLiteral("con"), Qt::CaseInsensitive))
        ++first;
    EXPECT_EQ(Combo()->currentIndex(), first);
    EXPECT_EQ(Combo()->currentText(), Combo()->itemText(first));
    EXPECT_TRUE(dialog.Item<QCheckBox>(kCheck)->isChecked());
    EXPECT_EQ(Line(kInterval)->text(), QStringLiteral("42"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ShowAgainTest,
    ::testing::Values(
        ChangeBehindCase{"typed", [](TestDialog& d) { d.Item<QLineEdit>(kEdit)->setText("x"); }},
        ChangeBehindCase{"edit cleared", [](TestDialog& d) { d.Item<QLineEdit>(kEdit)->clear(); }},
        ChangeBehindCase{"set by id", [](TestDialog& d) { d.SetDlgItemText(kInterval, "7"); }},
        ChangeBehindCase{"unchecked",
                         [](TestDialog& d) { d.Item<QCheckBox>(kCheck)->setChecked(false); }},
        ChangeBehindCase{"other item",
                         [](TestDialog& d) { d.Item<QComboBox>(kCombo)->setCurrentIndex(0); }},
        ChangeBehindCase{"combo typed",
                         [](TestDialog& d) { d.Item<QComboBox>(kCombo)->setEditText("CON"); }},
        // The first item beginning with the member is another one now.
        ChangeBehindCase{"item inserted before",
                         [](TestDialog& d) { d.ComboInsertString(kCombo, 0, "CONTROL"); }},
        ChangeBehindCase{"item renamed",
                         [](TestDialog& d) { d.Item<QComboBox>(kCombo)->setItemText(2, "C"); }},
        ChangeBehindCase{"list filled anew",
                         [](TestDialog& d) {
                             // The new list has two items, so the index 2 selected earlier no
                             // longer names one.
                             d.ComboResetContent(kCombo);
                             for (const char* item : {"CONT", "CONTINUE"})
                                 d.ComboInsertString(kCombo, -1, item);
                         }}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "set by id"
        // becomes "set_by_id". The labels must stay distinct.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(DataExchangeTest, ShowingUnchangedMembersAgainChangesNothing) {
    dialog.edit = "shown";
    dialog.combo = "on";
    dialog.UpdateData(false);
    int comboChanges = 0;
    // Connected after the first showing, so the count covers the second alone.
    QObject::connect(Combo(), &QComboBox::currentTextChanged, [&] { ++comboChanges; });
    // Setting the text again would move the cursor to the end, position 5, so finding it still at
    // 2 shows the control was left alone.
    Line(kEdit)->setCursorPosition(2);
    dialog.UpdateData(false);
    EXPECT_EQ(Line(kEdit)->cursorPosition(), 2);
    EXPECT_EQ(comboChanges, 0);
}

TEST_F(DataExchangeTest, MultiLineShowsLineBreaksAndAppendsWhatIsNew) {
    dialog.log = "first\r\n";
    dialog.UpdateData(false);
    EXPECT_EQ(Log()->toPlainText(), QStringLiteral("first\n"));
    // The CR ends one showing and its LF begins the next, yet the two must appear as a single
    // break.
    dialog.log += "second\r";
    dialog.UpdateData(false);
    dialog.log += "\nthird";
    dialog.UpdateData(false);
    EXPECT_EQ(Log()->toPlainText(), QStringLiteral("first\nsecond\nthird"));
    // Does not begin with the text already shown, so it has to replace it rather than be added.
    dialog.log = "cleared";
    dialog.UpdateData(false);
    EXPECT_EQ(Log()->toPlainText(), QStringLiteral("cleared"));
}

TEST_F(DataExchangeTest, MultiLineCollectedOnlyWhenTheOperatorChangedIt) {
    dialog.log = "a\rb\r\n"; // a lone CR is shown as a break but must stay as it was
    dialog.UpdateData(false);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.log, "a\rb\r\n");
    Log()->appendPlainText(QStringLiteral("typed")); // the operator types into the box
    ASSERT_TRUE(dialog.UpdateData(true));
    // Once the box was edited, the member is rebuilt from the displayed lines, so the lone CR also
    // comes back as CR LF.
    EXPECT_EQ(dialog.log, "a\r\nb\r\n\r\ntyped");
}

TEST_F(DataExchangeTest, MultiLineSuffixIsReplacedWhenTheBodyGrows) {
    dialog.SetMultiLineText(kLog, "1\r\n", "\r\n");
    // The old suffix has to go before the new line is added; left in place, it would put an empty
    // line between 1 and 2.
    dialog.SetMultiLineText(kLog, "1\r\n2\r\n", "\r\n");
    EXPECT_EQ(Log()->toPlainText(), QStringLiteral("1\n2\n\n"));
    dialog.SetMultiLineText(kLog, "", "\r\n");
    EXPECT_EQ(Log()->toPlainText(), QStringLiteral("\n"));
}

} // namespace
