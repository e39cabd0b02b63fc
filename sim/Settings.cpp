/*
 * Turns the argument of a set command into the text that a later query answers, and keeps that
 * text for each setting. FindSetting searches one shared table by keyword, EntryOf indexes it, and
 * CanonicalValue applies the rule of the entry found. Settings stores just the resulting texts and
 * Number parses them back, so calculations use the same rounded value that a query reports.
 */
#include "sim/Settings.h"

#include "sim/NumberText.h"

#include <cmath>

namespace sim {

namespace {

// These two lists must stay above kSettings: objects in one file are initialised in order, and the
// table copies them into its entries.
const std::vector<std::string_view> kOffOn{"OFF", "ON"};
const std::vector<std::string_view> kSlowFast{"SLOW", "FAST"};

// Indexed by Setting.
const std::vector<SettingEntry> kSettings{
    {Setting::Voltage, "VOLTAGE", "VOLT", ValueRule::Volts, {}, "500"},
    {Setting::Range,
     "RANGE",
     "RANG",
     ValueRule::Choice,
     {"AUTO", "CUR2MA", "CUR200UA", "CUR20UA", "CUR2UA", "CUR200NA", "CUR20NA", "CUR2NA"},
     "AUTO"},
    {Setting::DarPiIrt, "DPI", "DPI", ValueRule::Choice, {"OFF", "DAR", "PI", "IRT"}, "OFF"},
    {Setting::Mode,
     "MODE",
     "MOD",
     ValueRule::Choice,
     {"CONTINUE", "PASSSTOP", "FAILSTOP", "SEQUENCE"},
     "CONTINUE"},
    {Setting::Alarm, "ALARM", "ALAR", ValueRule::Choice, {"OFF", "PASS", "FAIL", "END"}, "OFF"},
    {Setting::DataOut, "OUT", "OUT", ValueRule::Choice, {"OFF", "TYPE1", "TYPE2", "PDI"}, "OFF"},
    {Setting::Speed, "SPEED", "SPE", ValueRule::Choice, kSlowFast, "SLOW"},
    {Setting::Short, "SHORT", "SHOR", ValueRule::Choice, kOffOn, "OFF"},
    {Setting::Beeper, "BEEPER", "BEEP", ValueRule::Choice, kOffOn, "ON"},
    {Setting::KeyLock, "KLOCK", "KLOC", ValueRule::Choice, kOffOn, "OFF"},
    {Setting::Double, "DOUBLE", "DOUB", ValueRule::Choice, kOffOn, "OFF"},
    {Setting::Switch, "SWITCH", "SWIT", ValueRule::Choice, {"CONTINUE", "TRIGGER"}, "CONTINUE"},
    {Setting::TestSignal, "TSIGNAL", "TSIG", ValueRule::Choice, kSlowFast, "SLOW"},
    {Setting::InterLock, "ILOCK", "ILOC", ValueRule::Choice, kOffOn, "OFF"},
    {Setting::Analog, "ANALOG", "ANAL", ValueRule::Choice, {"FULL", "EACH"}, "FULL"},
    {Setting::Upper, "UPPER", "UPP", ValueRule::Limit, {}, "0.000"},
    {Setting::Lower, "LOWER", "LOW", ValueRule::Limit, {}, "1.000E+07"},
    {Setting::MeasureTime, "MTIMER", "MTIM", ValueRule::Timer, {}, "60.00"},
    {Setting::DelayTime, "DTIMER", "DTIM", ValueRule::Timer, {}, "0.00"},
    {Setting::ShortTime, "STIMER", "STIM", ValueRule::ShortTime, {}, "0.00"},
    {Setting::Header, "HEADER", "HEAD", ValueRule::Choice, kOffOn, "OFF"},
};

constexpr double kMaxLimitOhms = 100000e6;
constexpr double kMaxTimerSeconds = 999;
constexpr double kMaxShortSeconds = 1;
constexpr int kMinVolts = 25;
constexpr int kMaxVolts = 1000;

// Both ends of the range are allowed, so a timer takes 0 as well as 999.
std::optional<double> NumberWithin(std::string_view argument, double top) {
    const std::optional<double> value = ParseNumber(argument);
    if (!value || *value < 0 || *value > top)
        return std::nullopt;
    return value;
}

// The fewest digits (at least three decimals) that give the limit back exactly, so a limit
// typed to 0.001 MΩ reads back as it was sent.
std::string FormatLimit(double ohms) {
    if (ohms == 0)
        return "0.000";
    constexpr int kMostDecimals = 10;
    // Starts with three decimals and adds one until the text parses back to the same number:
    // 1234500 fails with three and passes with four. Ten decimals are used without a check.
    for (int decimals = 3; decimals < kMostDecimals; ++decimals) {
        std::string text = FormatExponent(ohms, decimals);
        if (ParseNumber(text) == ohms)
            return text;
    }
    return FormatExponent(ohms, kMostDecimals);
}

std::string FormatTimer(double seconds) {
    // Rounding comes before the choice of format, so 99.996 becomes 100 and is written "100";
    // testing the raw value would let "100.00" through.
    const double hundredths = std::round(seconds * 100) / 100;
    if (hundredths < 100)
        return FormatFixed(hundredths, 2);
    return FormatFixed(std::round(seconds), 0);
}

} // namespace

// The enumerator is the index, so the rows of kSettings must keep the order of Setting; a row out
// of place would give one setting another's rule. Setting::Count has no row.
const SettingEntry& EntryOf(Setting setting) {
    return kSettings[static_cast<std::size_t>(setting)];
}

// The keyword must match exactly, in case too. The pointer stays valid because the table never
// changes.
const SettingEntry* FindSetting(std::string_view keyword) {
    for (const SettingEntry& entry : kSettings) {
        if (keyword == entry.longForm || keyword == entry.shortForm)
            return &entry;
    }
    return nullptr;
}

std::optional<std::string> CanonicalValue(const SettingEntry& entry, std::string_view argument) {
    switch (entry.rule) {
    case ValueRule::Choice:
        for (const std::string_view item : entry.items) {
            if (argument == item)
                return std::string(item);
        }
        return std::nullopt;
    case ValueRule::Volts: {
        const std::optional<int> volts = ParseInteger(argument);
        if (!volts || *volts < kMinVolts || *volts > kMaxVolts)
            return std::nullopt;
        return std::to_string(*volts);
    }
    case ValueRule::Limit:
        if (const auto ohms = NumberWithin(argument, kMaxLimitOhms))
            return FormatLimit(*ohms);
        return std::nullopt;
    case ValueRule::Timer:
        if (const auto seconds = NumberWithin(argument, kMaxTimerSeconds))
            return FormatTimer(*seconds);
        return std::nullopt;
    case ValueRule::ShortTime:
        // With at most 1 s allowed, the whole-second form of FormatTimer is not needed here.
        if (const auto seconds = NumberWithin(argument, kMaxShortSeconds))
            return FormatFixed(*seconds, 2);
        return std::nullopt;
    }
    return std::nullopt;
}

Settings::Settings() {
    Reset();
}

void Settings::Reset() {
    // Defaults are copied without passing through CanonicalValue, so the table must hold them in
    // the form it would write, such as "60.00" for a timer.
    for (const SettingEntry& entry : kSettings)
        m_values[static_cast<std::size_t>(entry.setting)] = entry.defaultValue;
}

bool Settings::Set(Setting setting, std::string_view argument) {
    std::optional<std::string> value = CanonicalValue(EntryOf(setting), argument);
    if (!value)
        return false;
    m_values[static_cast<std::size_t>(setting)] = std::move(*value);
    return true;
}

const std::string& Settings::Text(Setting setting) const {
    return m_values[static_cast<std::size_t>(setting)];
}

// Gives the value as rounded for the query: a timer set to 12.346 is kept as "12.35" and comes
// back as 12.35. Text that does not parse as a number gives 0.
double Settings::Number(Setting setting) const {
    return ParseNumber(Text(setting)).value_or(0);
}

} // namespace sim
