/*
 * Follows a number from its box to the line. A SET button reads the text, checks the range, then
 * either sends the formatted value or shows one message and sends nothing. Typing by itself only
 * updates members, except that the interval box is also checked on each change and may bring a
 * message. The table-driven tests share ControllerTest, which supplies the window, the far end of
 * the line and the list of messages shown.
 */
#include "settings/WrittenLine.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const char kUpperOverRange[] = "Upper Value is Over Range!";
// Shared by the lower limit and the three times; only the upper limit has wording of its own.
const char kOverRange[] = "Over Range!";
const char kAskInteger[] = "请键入一个整数。";
// The curly quotes belong to the message and are compared with it.
const char kAskIntervalRange[] = "“请填入一个在1和9999之间的整数。”";

// ---------------------------------------------------------------- SET buttons

struct SetCase {
    // Becomes part of the googletest name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    int edit;
    int button;
    const char* typed;
    // Every row sets exactly one of wire and message: a value is either sent or refused with a
    // message, never both.
    const char* wire;    // nullptr: refused
    const char* message; // nullptr: accepted
};

// Failures name the case rather than dump its bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

const SetCase kSetCases[] = {
    {"UpperTop", IDC_EDIT_UPPER, IDC_BUTTON_USET, "100000", ":UPPER 100000.000E+06\r\n", nullptr},
    {"UpperTen", IDC_EDIT_UPPER, IDC_BUTTON_USET, "10", ":UPPER 10.000E+06\r\n", nullptr},
    {"UpperZero", IDC_EDIT_UPPER, IDC_BUTTON_USET, "0", ":UPPER 0.0\r\n", nullptr},
    {"UpperBelowAThousandth", IDC_EDIT_UPPER, IDC_BUTTON_USET, "0.0004", ":UPPER 0.000E+06\r\n",
     nullptr},
    {"UpperNotANumber", IDC_EDIT_UPPER, IDC_BUTTON_USET, "abc", ":UPPER 0.0\r\n", nullptr},
    {"UpperAboveTopByAFraction", IDC_EDIT_UPPER, IDC_BUTTON_USET, "100000.01", nullptr,
     kUpperOverRange},
    {"UpperNegative", IDC_EDIT_UPPER, IDC_BUTTON_USET, "-1", nullptr, kUpperOverRange},
    {"UpperTooLargeForADouble", IDC_EDIT_UPPER, IDC_BUTTON_USET, "1e999", nullptr, kUpperOverRange},
    {"LowerTop", IDC_EDIT_LOWER, IDC_BUTTON_LSET, "100000", ":LOWER 100000.000E+06\r\n", nullptr},
    {"LowerZero", IDC_EDIT_LOWER, IDC_BUTTON_LSET, "0", ":LOWER 0.0\r\n", nullptr},
    {"LowerNotANumber", IDC_EDIT_LOWER, IDC_BUTTON_LSET, "x1", ":LOWER 0.0\r\n", nullptr},
    {"LowerAboveTop", IDC_EDIT_LOWER, IDC_BUTTON_LSET, "100000.5", nullptr, kOverRange},
    {"LowerNegative", IDC_EDIT_LOWER, IDC_BUTTON_LSET, "-0.01", nullptr, kOverRange},
    {"MeasureBelowTheArrowsMinimum", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET, "0.03",
     ":MTIMER 0.03\r\n", nullptr},
    {"MeasureTop", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET, "999", ":MTIMER 999.00\r\n", nullptr},
    {"MeasureNotANumber", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET, "abc", ":MTIMER 0.00\r\n",
     nullptr},
    {"MeasureAboveTop", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET, "999.01", nullptr, kOverRange},
    {"MeasureNegative", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET, "-1", nullptr, kOverRange},
    {"Delay", IDC_EDIT_DELAY_TIME, IDC_BUTTON_DSET, "12.5", ":DTIMER 12.50\r\n", nullptr},
    {"DelayAboveTop", IDC_EDIT_DELAY_TIME, IDC_BUTTON_DSET, "1000", nullptr, kOverRange},
    {"ShortTop", IDC_EDIT_SHORT_TIME, IDC_BUTTON_SSET, "1", ":STIMER 1.00\r\n", nullptr},
    {"ShortHalf", IDC_EDIT_SHORT_TIME, IDC_BUTTON_SSET, "0.5", ":STIMER 0.50\r\n", nullptr},
    {"ShortAboveTop", IDC_EDIT_SHORT_TIME, IDC_BUTTON_SSET, "1.01", nullptr, kOverRange},
    {"ShortNegative", IDC_EDIT_SHORT_TIME, IDC_BUTTON_SSET, "-0.5", nullptr, kOverRange},
};

class SetButton : public ControllerTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetButton, ChecksTheRangeAndSendsTheValueInItsFormat) {
    const SetCase& c = GetParam();
    Connect();
    dlg.Item<QLineEdit>(c.edit)->setText(c.typed);
    dlg.Item<QAbstractButton>(c.button)->click();

    // A std::string can't be built from a null pointer, so a refusal becomes the empty string,
    // which then also demands that neither the line nor the log received anything.
    const std::string sent = c.wire ? c.wire : "";
    EXPECT_EQ(WrittenSoFar(dlg, peer), sent);
    EXPECT_EQ(dlg.m_strLog, sent);
    const std::vector<std::string> shown =
        c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(services.messages, shown);
    EXPECT_EQ(dlg.GetDlgItemText(c.edit), c.typed); // the box keeps the text as typed
}

INSTANTIATE_TEST_SUITE_P(Buttons, SetButton, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- typing into the boxes

struct TypingCase {
    const char* name;
    int edit;
    std::string CKestoDlg::*member;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

const TypingCase kTypingCases[] = {
    {"Upper", IDC_EDIT_UPPER, &CKestoDlg::m_strUpper},
    {"Lower", IDC_EDIT_LOWER, &CKestoDlg::m_strLower},
    {"MeasureTime", IDC_EDIT_MEASURE_TIME, &CKestoDlg::m_strMeasureTime},
    {"DelayTime", IDC_EDIT_DELAY_TIME, &CKestoDlg::m_strDelayTime},
    {"ShortTime", IDC_EDIT_SHORT_TIME, &CKestoDlg::m_strShortTime},
};

class Typing : public ControllerTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, EveryKeystrokeUpdatesTheMember) {
    const TypingCase& c = GetParam();
    auto* edit = dlg.Item<QLineEdit>(c.edit);
    std::string typed;
    for (const char key : std::string("12.5")) {
        // insert() adds at the cursor, so the box grows through 1, 12, 12. and 12.5, and the
        // member must match each stage as text, including the unfinished 12. that a number would
        // not preserve. The box has to start empty for this to hold.
        edit->insert(QString(QChar(key)));
        typed += key;
        EXPECT_EQ(dlg.*(c.member), typed);
    }
    edit->backspace();
    EXPECT_EQ(dlg.*(c.member), "12.");
    EXPECT_TRUE(dlg.m_strLog.empty()); // typing sends nothing
}

INSTANTIATE_TEST_SUITE_P(Boxes, Typing, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class IntervalTyping : public ControllerTest {
protected:
    // setText replaces the content in one change, so 25 is checked once as a whole and not first
    // as 2.
    void Type(const char* text) { dlg.Item<QLineEdit>(IDC_EDIT_INTERVAL)->setText(text); }
};

TEST_F(IntervalTyping, AValidNumberIsTakenAtOnce) {
    Type("25");
    EXPECT_EQ(dlg.m_nInterval, 25);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(IntervalTyping, ANumberOutsideTheRangeBringsItsMessageAndStaysInTheMember) {
    Type("0");
    EXPECT_EQ(services.messages, std::vector<std::string>{kAskIntervalRange});
    // An integer outside the range is stored although it is refused. The arrows can therefore find
    // 0 in the box and the member.
    EXPECT_EQ(dlg.m_nInterval, 0);
    // While it stays invalid, a keystroke in another number box brings the message again.
    dlg.Item<QLineEdit>(IDC_EDIT_UPPER)->insert("5");
    EXPECT_EQ(dlg.m_strUpper, "5");
    EXPECT_EQ(services.messages.size(), 2u);
}

TEST_F(IntervalTyping, TextThatIsNoIntegerBringsItsMessageAndKeepsTheMember) {
    // Puts a known value in the member first, so the check below can tell "kept" from "reset to
    // zero". Unlike an out-of-range number, text that can't be read has no value to store.
    Type("7");
    Type("");
    // One entry for two changes: the 7 passed silently and only the empty text brought a message.
    EXPECT_EQ(services.messages, std::vector<std::string>{kAskInteger});
    EXPECT_EQ(dlg.m_nInterval, 7);
}

} // namespace
