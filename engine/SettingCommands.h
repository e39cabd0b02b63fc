#pragma once
#include <span>
#include <string>
#include <string_view>

// The settings a command sets, as the window offers them: one table for the window's combo
// boxes and SET buttons and for the command line's --set and identify. Plain C++, no toolkit.
//
// A key is the command line's name of a setting: its caption in the window, in lower case, with
// blanks and slashes turned into dashes; the comparator limits drop the word "Value" ("Upper
// Value" is `upper`), which says nothing a command line needs.

// A setting picked from a combo box; picking an item sends the keyword and the item's text.
struct ChoiceSetting {
    const char* key;
    const char* caption; // the label beside the combo box
    const char* keyword; // with its blank, as the read-back and the backup file know it
    std::span<const char* const> items; // the combo box's items, in the list's order
};

// A limit or time sent by a SET button: the number in the box, checked against 0..top.
struct NumberSetting {
    const char* key;
    const char* caption; // the label beside the number box
    const char* keyword; // with its blank, as the read-back and the backup file know it
    const char* unit;    // of the number typed into the box
    double top;
    const char* zeroCommand; // sent for exactly 0; nullptr where the format serves 0 as well
    const char* format;      // printf format of the command, given the number
};

// A setting that is read back and kept in a backup file but set by no choice or SET button.
struct FlagSetting {
    const char* key;
    const char* caption;
    const char* keyword;
};

namespace setting_items {
inline constexpr const char* kOffOn[] = {"OFF", "ON"};
inline constexpr const char* kSlowFast[] = {"SLOW", "FAST"};
inline constexpr const char* kVoltage[] = {"25", "50", "100", "125", "250", "500", "1000"};
inline constexpr const char* kRange[] = {"AUTO",   "CUR2MA",   "CUR200UA", "CUR20UA",
                                         "CUR2UA", "CUR200NA", "CUR20NA",  "CUR2NA"};
inline constexpr const char* kDarPiIrt[] = {"OFF", "DAR", "PI", "IRT"};
inline constexpr const char* kMeaMode[] = {"CONTINUE", "PASSSTOP", "FAILSTOP", "SEQUENCE"};
inline constexpr const char* kAlarmMode[] = {"OFF", "PASS", "FAIL", "END"};
inline constexpr const char* kDataOut[] = {"OFF", "TYPE1", "TYPE2", "PDI"};
inline constexpr const char* kSwMode[] = {"CONTINUE", "TRIGGER"};
inline constexpr const char* kAnalog[] = {"FULL", "EACH"};
} // namespace setting_items

// The fifteen choices, in the order of the window's handlers.
inline constexpr ChoiceSetting kChoiceSettings[] = {
    {"voltage", "Voltage", ":VOLTAGE ", setting_items::kVoltage},
    {"range", "Range", ":RANGE ", setting_items::kRange},
    {"dar-pi-irt", "DAR/PI/IRT", ":DPI ", setting_items::kDarPiIrt},
    {"mea-mode", "Mea Mode", ":MODE ", setting_items::kMeaMode},
    {"alarm-mode", "Alarm Mode", ":ALARM ", setting_items::kAlarmMode},
    {"data-out", "Data Out", ":OUT ", setting_items::kDataOut},
    {"speed", "Speed", ":SPEED ", setting_items::kSlowFast},
    {"analog", "Analog", ":ANALOG ", setting_items::kAnalog},
    {"ex-test", "EX Test", ":TSIGNAL ", setting_items::kSlowFast},
    {"inter-lock", "Inter Lock", ":ILOCK ", setting_items::kOffOn},
    {"key-beep", "Key Beep", ":BEEPER ", setting_items::kOffOn},
    {"key-lock", "Key Lock", ":KLOCK ", setting_items::kOffOn},
    {"short", "Short", ":SHORT ", setting_items::kOffOn},
    {"sw-mode", "SW Mode", ":SWITCH ", setting_items::kSwMode},
    {"double", "Double", ":DOUBLE ", setting_items::kOffOn},
};

// The five limits and times, in the order of the SET buttons.
inline constexpr NumberSetting kNumberSettings[] = {
    {"upper", "Upper Value", ":UPPER ", "MΩ", 100000, ":UPPER 0.0\r\n", ":UPPER %.3fE+06\r\n"},
    {"lower", "Lower Value", ":LOWER ", "MΩ", 100000, ":LOWER 0.0\r\n", ":LOWER %.3fE+06\r\n"},
    {"measure-time", "Measure Time", ":MTIMER ", "s", 999, nullptr, ":MTIMER %.2f\r\n"},
    {"delay-time", "Delay Time", ":DTIMER ", "s", 999, nullptr, ":DTIMER %.2f\r\n"},
    {"short-time", "Short Time", ":STIMER ", "s", 1, nullptr, ":STIMER %.2f\r\n"},
};

// The Header check box: whether replies carry their keyword.
inline constexpr FlagSetting kHeaderSetting{"header", "Header", ":HEADER "};

// The row with the given keyword; the window's tables name their rows this way, so that a
// keyword missing here fails the build.
consteval const ChoiceSetting* ChoiceWithKeyword(std::string_view keyword) {
    for (const ChoiceSetting& setting : kChoiceSettings)
        if (keyword == setting.keyword)
            return &setting;
    throw "no choice has this keyword";
}
consteval const NumberSetting* NumberWithKeyword(std::string_view keyword) {
    for (const NumberSetting& setting : kNumberSettings)
        if (keyword == setting.keyword)
            return &setting;
    throw "no limit or time has this keyword";
}

// The line a pick sends: the keyword and the item's text as it stands, then CR LF. The window
// upper-cases the whole line as it sends it.
std::string ChoiceCommand(const ChoiceSetting& setting, std::string_view item);

// Whether a SET button sends this number: 0 to top, both included. A number too large for a
// double, read as infinite, is out of range.
bool InSetRange(const NumberSetting& setting, double value);

// The line a SET button sends for a number in range: the zero command for exactly 0 where there
// is one, else the number in the command's format.
std::string NumberCommand(const NumberSetting& setting, double value);

// Lookups by key; nullptr for a key the table does not hold.
const ChoiceSetting* FindChoice(std::string_view key);
const NumberSetting* FindNumber(std::string_view key);

// The key of a setting the read-back and the backup file know by its keyword (":VOLTAGE "):
// the twenty settings and the Header flag. nullptr for any other keyword.
const char* KeyForKeyword(std::string_view keyword);
