/*
 * Checks that a setting given on the command line as KEY=VALUE becomes the same instrument command
 * the window sends for it. A table of cases drives ParseSettingAssignment for good and refused
 * values. Further tests tie the setting tables to the window's template, its captions and the
 * settings read back from the instrument. The last two work the real controls of a connected
 * dialog and compare what reaches the peer with the parsed line. The keyword, such as ":VOLTAGE ",
 * joins these views: ControlOf leads from it to the control, KeyForKeyword to the key.
 */
#include "engine/SettingCommands.h"
#include "cli/SettingKeys.h"
#include "engine/Format.h"
#include "engine/SettingSteps.h"
#include "engine/StoredSettings.h"
#include "settings/WrittenLine.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"
#include "ui/Templates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// ---------------------------------------------------------------- --set KEY=VALUE

struct SetCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must differ from
    // row to row.
    const char* name;
    const char* argument;
    const char* command;                   // the line built; nullptr: refused
    // Empty by default, so rows with a good value can leave it out.
    std::vector<const char*> errorNames{}; // what the refusal must name
};

// Failures name the case rather than dump its bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

// Resistances are typed in megohms and sent with three decimals and E+06, so 2.5 becomes
// 2.500E+06; times are sent in seconds with two decimals. A resistance of exactly zero has a
// command of its own, "0.0", while 0.0004 is not zero and only rounds to 0.000E+06. Each number
// key has rows at or just past its limits, since both ends of a range are allowed.
const SetCase kSetCases[] = {
    // Every key with a value the window offers.
    {"Voltage", "voltage=500", ":VOLTAGE 500\r\n"},
    {"Range", "range=CUR200UA", ":RANGE CUR200UA\r\n"},
    {"DarPiIrt", "dar-pi-irt=IRT", ":DPI IRT\r\n"},
    {"MeaMode", "mea-mode=PASSSTOP", ":MODE PASSSTOP\r\n"},
    {"AlarmMode", "alarm-mode=FAIL", ":ALARM FAIL\r\n"},
    {"DataOut", "data-out=TYPE1", ":OUT TYPE1\r\n"},
    {"Speed", "speed=SLOW", ":SPEED SLOW\r\n"},
    {"Analog", "analog=EACH", ":ANALOG EACH\r\n"},
    {"ExTest", "ex-test=FAST", ":TSIGNAL FAST\r\n"},
    {"InterLock", "inter-lock=ON", ":ILOCK ON\r\n"},
    {"KeyBeep", "key-beep=OFF", ":BEEPER OFF\r\n"},
    {"KeyLock", "key-lock=ON", ":KLOCK ON\r\n"},
    {"Short", "short=ON", ":SHORT ON\r\n"},
    {"SwMode", "sw-mode=TRIGGER", ":SWITCH TRIGGER\r\n"},
    {"Double", "double=ON", ":DOUBLE ON\r\n"},
    {"Upper", "upper=10", ":UPPER 10.000E+06\r\n"},
    {"Lower", "lower=2.5", ":LOWER 2.500E+06\r\n"},
    {"MeasureTime", "measure-time=30", ":MTIMER 30.00\r\n"},
    {"DelayTime", "delay-time=12.5", ":DTIMER 12.50\r\n"},
    {"ShortTime", "short-time=0.5", ":STIMER 0.50\r\n"},
    // A choice in another case is the item; the line carries the item's own text.
    {"ChoiceInLowerCase", "range=cur2na", ":RANGE CUR2NA\r\n"},
    {"ChoiceInMixedCase", "dar-pi-irt=Pi", ":DPI PI\r\n"},
    // Numbers as the SET buttons send them.
    {"UpperTop", "upper=100000", ":UPPER 100000.000E+06\r\n"},
    {"UpperZeroSendsTheZeroCommand", "upper=0", ":UPPER 0.0\r\n"},
    {"LowerZeroWrittenLongSendsTheZeroCommand", "lower=0.000", ":LOWER 0.0\r\n"},
    {"LowerBelowAThousandth", "lower=0.0004", ":LOWER 0.000E+06\r\n"},
    {"MeasureTimeZeroHasNoZeroCommand", "measure-time=0", ":MTIMER 0.00\r\n"},
    {"MeasureTimeBelowTheArrowsMinimum", "measure-time=0.03", ":MTIMER 0.03\r\n"},
    {"DelayTimeTop", "delay-time=999", ":DTIMER 999.00\r\n"},
    {"ShortTimeTop", "short-time=1", ":STIMER 1.00\r\n"},
    {"NumberWithExponent", "short-time=5e-1", ":STIMER 0.50\r\n"},
    {"NumberWithBlanksBefore", "upper= 12", ":UPPER 12.000E+06\r\n"},
    // Refused, naming the key and what it takes.
    {"UnknownKey", "colour=red", nullptr, {"unknown key 'colour'", "voltage", "short-time"}},
    {"KeyInUpperCase", "Voltage=500", nullptr, {"unknown key 'Voltage'"}},
    {"CaptionIsNoKey", "upper-value=5", nullptr, {"unknown key 'upper-value'"}},
    {"NoEquals", "voltage", nullptr, {"KEY=VALUE", "'voltage'"}},
    {"UnknownChoice", "voltage=600", nullptr, {"voltage", "'600'", "25|50|100|125|250|500|1000"}},
    {"EmptyChoice", "double=", nullptr, {"double", "OFF|ON"}},
    {"ChoiceOfAnotherSetting", "speed=ON", nullptr, {"speed", "SLOW|FAST"}},
    {"UpperAboveTop", "upper=100000.01", nullptr, {"upper", "out of range", "0 to 100000 MΩ"}},
    {"LowerNegative", "lower=-0.01", nullptr, {"lower", "out of range", "0 to 100000 MΩ"}},
    {"MeasureTimeAboveTop", "measure-time=999.01", nullptr, {"measure-time", "0 to 999 s"}},
    {"DelayTimeNegative", "delay-time=-1", nullptr, {"delay-time", "0 to 999 s"}},
    {"ShortTimeAboveTop", "short-time=1.01", nullptr, {"short-time", "0 to 1 s"}},
    {"TooLargeForADouble", "upper=1e999", nullptr, {"upper", "out of range"}},
    {"TrailingLetters", "upper=12abc", nullptr, {"upper", "'12abc' is not a number"}},
    {"Word", "lower=abc", nullptr, {"lower", "not a number", "0 to 100000 MΩ"}},
    {"EmptyNumber", "delay-time=", nullptr, {"delay-time", "not a number"}},
    {"Infinity", "upper=inf", nullptr, {"not a number"}},
    {"Hexadecimal", "upper=0x10", nullptr, {"not a number"}},
    {"IncompleteExponent", "short-time=1e", nullptr, {"not a number"}},
    {"BlanksAfter", "upper=12 ", nullptr, {"not a number"}},
};

// Carries no state; it only gives the parameterized test below its suite and parameter type.
class SetArgument : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetArgument, BuildsTheWindowsLineOrNamesWhatTheKeyTakes) {
    const SetCase& c = GetParam();
    // The result holds either an assignment or an error text, and both branches below check that
    // the other one is absent.
    const SettingParse parsed = ParseSettingAssignment(c.argument);
    if (c.command) {
        // ASSERT, because the next line reads the assignment, which is not there if the value was
        // refused.
        ASSERT_TRUE(parsed.assignment) << parsed.error;
        EXPECT_EQ(parsed.assignment->command, c.command);
        EXPECT_TRUE(parsed.error.empty());
        return;
    }
    // The command is printed only when this check fails, which is when there is an assignment to
    // read it from.
    ASSERT_FALSE(parsed.assignment) << parsed.assignment->command;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line: " << parsed.error;
    // Only pieces of the message are looked for, so its wording may change as long as it still
    // names the key, the bad value or what is allowed.
    for (const char* name : c.errorNames)
        EXPECT_NE(parsed.error.find(name), std::string::npos) << name << " in: " << parsed.error;
}

// The lambda names each test after its row, so a failure reads as "Voltage" or
// "UpperZeroSendsTheZeroCommand" and not as an index.
INSTANTIATE_TEST_SUITE_P(Cases, SetArgument, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the case table itself: a setting added to either setting table without a row that
// succeeds fails here.
TEST(SetArgument, EveryKeyOfTheTableHasACaseWithAGoodValue) {
    std::set<std::string> covered;
    // Refused rows do not count as cover. The key is the text before the "=", so "upper= 12" and
    // "upper=0" both stand for "upper", and the set keeps it once.
    for (const SetCase& c : kSetCases)
        if (c.command)
            covered.insert(std::string(c.argument).substr(0, std::string(c.argument).find('=')));
    for (const ChoiceSetting& setting : kChoiceSettings)
        EXPECT_TRUE(covered.count(setting.key)) << setting.key;
    for (const NumberSetting& setting : kNumberSettings)
        EXPECT_TRUE(covered.count(setting.key)) << setting.key;
}

// ---------------------------------------------------------------- the window's number reading

struct ReadingCase {
    const char* text;
    double value;       // what the window reads
    // Blanks in front are counted, so "  7.5" gives 5. A length below the size of the text means
    // something was left over, and 0 means there was no number.
    std::size_t length; // how much of the text it reads
};

// Reading stops at the first character that cannot continue a decimal number. "1e" gives 1 with
// length 1, because an exponent without digits is not taken, and "0x10" gives the 0 before the x.
// The same texts given to --set are refused, since there the whole value has to be a number.
const ReadingCase kReadingCases[] = {
    {"12abc", 12, 2}, {"  7.5", 7.5, 5}, {"abc", 0, 0},  {"", 0, 0},
    {"1e5", 1e5, 3},  {"1e", 1, 1},      {"-3", -3, 2},  {"+.5x", 0.5, 3},
    {".", 0, 0},      {"12 ", 12, 2},    {"0x10", 0, 1}, {"inf", 0, 0},
};

TEST(WindowNumberReading, ReadsTheLeadingNumberAndTellsHowMuchOfTheTextItIs) {
    for (const ReadingCase& c : kReadingCases) {
        EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
        // The value alone cannot tell "abc" from "0x10", as both read as 0; the lengths 0 and 1
        // can.
        EXPECT_EQ(ReadNumberLength(c.text), c.length) << '"' << c.text << '"';
    }
}

// ---------------------------------------------------------------- one table, window and command
// line

// The key is the caption in lower case, blanks and slashes turned to dashes, "Value" dropped.
std::string KeyFromCaption(const std::string& caption) {
    // "Measure Time" becomes "measure-time", and "Upper Value" becomes "upper-value" and then
    // "upper".
    std::string key;
    for (const char c : caption)
        key += c == ' ' || c == '/' ? '-' : static_cast<char>(std::tolower(c));
    const std::string dropped = "-value";
    // The size check keeps a caption made of nothing but the dropped ending from turning into an
    // empty key.
    if (key.size() > dropped.size() && key.ends_with(dropped))
        key.resize(key.size() - dropped.size());
    return key;
}

TEST(SettingTable, KeysAreTheCaptionsAndAllDiffer) {
    std::set<std::string> keys;
    // Takes key and caption from whichever table is being walked and gathers the keys in one set,
    // so a key used in both tables is caught as well as one repeated within a table.
    const auto check = [&](const char* key, const char* caption) {
        EXPECT_EQ(key, KeyFromCaption(caption)) << caption;
        // The insert reports false when the key is already in the set.
        EXPECT_TRUE(keys.insert(key).second) << key << " twice";
    };
    for (const ChoiceSetting& setting : kChoiceSettings)
        check(setting.key, setting.caption);
    for (const NumberSetting& setting : kNumberSettings)
        check(setting.key, setting.caption);
    check(kHeaderSetting.key, kHeaderSetting.caption);
    // The 15 choices and 5 numbers make 20, and the header setting is the last one. A new setting
    // changes this count, and the one in the read-back test below.
    EXPECT_EQ(keys.size(), 21u);
}

// Links a command keyword to the window's controls. The setting tables hold no control ids, so the
// link is made here for the tests.
struct WindowControl {
    // Compared as a whole, with the colon in front and the blank behind.
    const char* keyword;
    int control; // the combo box, or the number box of a SET button
    int button;  // the SET button; 0 for a choice
};

// One row for each entry of the two setting tables; a keyword without a row makes ControlOf throw.
const WindowControl kWindowControls[] = {
    {":VOLTAGE ", IDC_COMBO_VOLTAGE, 0},
    {":RANGE ", IDC_COMBO_RANGE, 0},
    {":DPI ", IDC_COMBO_DAR_PI_IRT, 0},
    {":MODE ", IDC_COMBO_MEA_MODE, 0},
    {":ALARM ", IDC_COMBO_ALARM_MODE, 0},
    {":OUT ", IDC_COMBO_DATA_OUT, 0},
    {":SPEED ", IDC_COMBO_SPEED, 0},
    {":ANALOG ", IDC_COMBO_ANALOG, 0},
    {":TSIGNAL ", IDC_COMBO_EX_TEST, 0},
    {":ILOCK ", IDC_COMBO_INTER_LOCK, 0},
    {":BEEPER ", IDC_COMBO_KEY_BEEP, 0},
    {":KLOCK ", IDC_COMBO_KEY_LOCK, 0},
    {":SHORT ", IDC_COMBO_SHORT, 0},
    {":SWITCH ", IDC_COMBO_SW_MODE, 0},
    {":DOUBLE ", IDC_COMBO_DOUBLE, 0},
    {":UPPER ", IDC_EDIT_UPPER, IDC_BUTTON_USET},
    {":LOWER ", IDC_EDIT_LOWER, IDC_BUTTON_LSET},
    {":MTIMER ", IDC_EDIT_MEASURE_TIME, IDC_BUTTON_MSET},
    {":DTIMER ", IDC_EDIT_DELAY_TIME, IDC_BUTTON_DSET},
    {":STIMER ", IDC_EDIT_SHORT_TIME, IDC_BUTTON_SSET},
};

const WindowControl& ControlOf(const char* keyword) {
    // Comparing through a string_view compares the characters; two plain pointers would compare
    // addresses.
    for (const WindowControl& control : kWindowControls)
        if (std::string_view(control.keyword) == keyword)
            return control;
    // There is no control to return a reference to, so the test using it ends with the missing
    // keyword in its message.
    throw std::logic_error(std::string("no control for ") + keyword);
}

// The template control with the id, and the label placed just before it.
std::pair<const framework::TemplateControl*, const framework::TemplateControl*>
TemplateControlAndLabel(int id) {
    const auto& controls = MainWindowTemplate().controls;
    // Starts at 1 because the label is the entry before the match. The order of the template
    // therefore matters: a control placed between a label and its box would be taken for the
    // label.
    for (std::size_t index = 1; index < controls.size(); ++index)
        if (controls[index].id == id)
            return {&controls[index], &controls[index - 1]};
    // Callers assert on the first pointer before they use either of them.
    return {nullptr, nullptr};
}

TEST(SettingTable, TheWindowsComboListsAndCaptionsAreTheTables) {
    for (const ChoiceSetting& setting : kChoiceSettings) {
        const auto [combo, label] = TemplateControlAndLabel(ControlOf(setting.keyword).control);
        ASSERT_TRUE(combo) << setting.key;
        EXPECT_EQ(combo->kind, framework::ControlKind::ComboBox) << setting.key;
        // Comparing the vectors checks the order of the items as well as their text, so the same
        // index means the same value in the window and in the table.
        EXPECT_EQ(combo->items,
                  std::vector<std::string>(setting.items.begin(), setting.items.end()))
            << setting.key;
        EXPECT_EQ(label->kind, framework::ControlKind::Label) << setting.key;
        EXPECT_EQ(label->caption, setting.caption) << setting.key;
    }
    for (const NumberSetting& setting : kNumberSettings) {
        const auto [edit, label] = TemplateControlAndLabel(ControlOf(setting.keyword).control);
        ASSERT_TRUE(edit) << setting.key;
        EXPECT_EQ(label->caption, setting.caption) << setting.key;
    }
    // A check box carries its own caption, so the control in front of it is not looked at.
    const auto [header, before] = TemplateControlAndLabel(IDC_CHECK_HEADER);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->caption, kHeaderSetting.caption);
}

TEST(SettingTable, EveryReadBackSettingHasItsKey) {
    std::set<std::string> keys;
    // Walks the settings read back from the instrument, which is the other direction from the
    // tests above: each keyword there must lead to a key a user can type.
    for (const StoredSetting& stored : kStoredSettings) {
        const char* key = KeyForKeyword(stored.keyword);
        ASSERT_TRUE(key) << stored.keyword;
        keys.insert(key);
    }
    // Looked up apart from the loop. The total of 21 holds only if the loop gave 20 different keys
    // and none of them was this one.
    const char* header = KeyForKeyword(":HEADER ");
    ASSERT_TRUE(header);
    keys.insert(header);
    EXPECT_EQ(keys.size(), 21u);
    EXPECT_EQ(std::string(KeyForKeyword(":VOLTAGE ")), "voltage");
    EXPECT_EQ(std::string(KeyForKeyword(":MTIMER ")), "measure-time");
    EXPECT_EQ(std::string(header), "header");
    // A keyword outside the tables gives a null pointer, and so does "VOLTAGE" without its colon
    // and blank: the match is exact.
    EXPECT_EQ(KeyForKeyword(":IDN "), nullptr);
    EXPECT_EQ(KeyForKeyword("VOLTAGE"), nullptr);
}

// The window sends, for every item of every choice and for numbers of every SET button, the line
// the command line builds for the same value, upper-cased as the window sends every line.
class SameLineAsTheWindow : public ControllerTest {
protected:
    std::string CommandLineFor(const char* key, const std::string& value) {
        const SettingParse parsed = ParseSettingAssignment(std::string(key) + "=" + value);
        // A refusal is reported here and the function goes on with an empty line, since a function
        // that returns a value cannot use ASSERT.
        EXPECT_TRUE(parsed.assignment) << parsed.error;
        std::string line = parsed.assignment ? parsed.assignment->command : "";
        // The parsed line keeps the case of the table's text, while the window raises its line
        // before sending, so the two are compared in upper case.
        MakeUpper(line);
        return line;
    }
};

TEST_F(SameLineAsTheWindow, ForEveryItemOfEveryChoice) {
    Connect();
    for (const ChoiceSetting& setting : kChoiceSettings) {
        auto* combo = dlg.Item<QComboBox>(ControlOf(setting.keyword).control);
        // Checked before the loop, so that an item missing from the window is noticed; the loop
        // itself only visits the items the box has.
        ASSERT_EQ(combo->count(), static_cast<int>(setting.items.size())) << setting.key;
        for (int index = 0; index < combo->count(); ++index) {
            combo->setCurrentIndex(index);
            // Setting the index from code does not emit activated, which Qt keeps for a choice
            // made by the user, so the test emits it. The index is set first, for a handler that
            // reads the box's current item.
            emit combo->activated(index);
            // The check runs after each item, so a failure names the one at fault, and equality
            // with a single line means the choice sent nothing besides it.
            EXPECT_EQ(WrittenSoFar(dlg, peer),
                      CommandLineFor(setting.key, combo->itemText(index).toStdString()))
                << setting.key << " " << combo->itemText(index).toStdString();
        }
    }
}

TEST_F(SameLineAsTheWindow, ForNumbersOfEverySetButton) {
    Connect();
    for (const NumberSetting& setting : kNumberSettings) {
        const WindowControl& control = ControlOf(setting.keyword);
        // The values cover the zero command, a number that rounds to zero in the line, two
        // ordinary ones, and the top of the range. "%g" writes the tops without an exponent:
        // 100000 stays "100000".
        for (const std::string& typed :
             {std::string("0"), std::string("0.0004"), std::string("0.5"), std::string("12.345"),
              Format("%g", setting.top)}) {
            dlg.Item<QLineEdit>(control.control)->setText(QString::fromStdString(typed));
            // Typing alone is not enough: the number goes out when the SET button beside the box
            // is clicked, so each value takes both steps.
            dlg.Item<QAbstractButton>(control.button)->click();
            const std::string wire = WrittenSoFar(dlg, peer);
            if (ReadNumber(typed) > setting.top) { // 12.345 s of short time: both refuse it
                // An empty line shows that the window sent nothing at all, neither the number
                // typed nor one cut down to the limit.
                EXPECT_EQ(wire, "") << setting.key << " " << typed;
                EXPECT_FALSE(
                    ParseSettingAssignment(std::string(setting.key) + "=" + typed).assignment);
                continue;
            }
            EXPECT_EQ(wire, CommandLineFor(setting.key, typed)) << setting.key << " " << typed;
        }
    }
}

} // namespace
