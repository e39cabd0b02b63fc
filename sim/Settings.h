#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Every setting the instrument keeps, in the order of its table.
enum class Setting {
    Voltage,
    Range,
    DarPiIrt,
    Mode,
    Alarm,
    DataOut,
    Speed,
    Short,
    Beeper,
    KeyLock,
    Double,
    Switch,
    TestSignal,
    InterLock,
    Analog,
    Upper,
    Lower,
    MeasureTime,
    DelayTime,
    ShortTime,
    Header,
    Count
};

// How a setting judges a set command's argument and writes its value.
enum class ValueRule {
    Choice,    // one of the item words
    Volts,     // whole volts, 25 to 1000
    Limit,     // ohms, 0 to 100000 MΩ; zero reads "0.000", others with an exponent
    Timer,     // 0 to 999 s; 0.01 s steps below 100 s, whole seconds from there
    ShortTime, // 0 to 1 s in 0.01 s steps
};

struct SettingEntry {
    Setting setting;
    std::string_view longForm;
    std::string_view shortForm;
    ValueRule rule;
    std::vector<std::string_view> items; // Choice only
    std::string_view defaultValue;       // as the query answers it
};

const SettingEntry& EntryOf(Setting setting);

// The setting whose keyword, long or short, this is; nullptr when none.
const SettingEntry* FindSetting(std::string_view keyword);

// The text a query of this setting answers for the argument of a set command, or nothing when
// the instrument refuses the argument.
std::optional<std::string> CanonicalValue(const SettingEntry& entry, std::string_view argument);

// The instrument's current settings, each kept as the text its query answers.
class Settings {
public:
    Settings();

    void Reset();
    // Takes a set command's argument; a refused argument changes nothing. True when taken.
    bool Set(Setting setting, std::string_view argument);
    const std::string& Text(Setting setting) const;
    double Number(Setting setting) const;

private:
    std::array<std::string, static_cast<std::size_t>(Setting::Count)> m_values;
};

} // namespace sim
