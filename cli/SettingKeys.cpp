/*
 * Turns the KEY=VALUE text of --set into the command for the instrument, or into a message that
 * tells the user what would have been accepted. ParseSettingAssignment splits the text, looks the
 * key up among the choice settings and then the number settings, and hands the value to Choose or
 * Number, which check it and build the command. The error messages and the help text are drawn
 * from the same two tables.
 */
#include "cli/SettingKeys.h"

#include "engine/Format.h"
#include "engine/SettingCommands.h"
#include "engine/SettingSteps.h"

#include <algorithm>

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 character pass through
// untouched.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Items are matched in either case: the window upper-cases every line it sends, and the items are
// upper-case words and numbers that stay distinct in any case, so "pi" can only mean "PI". The
// line built carries the item's own text.
bool SameItem(std::string_view given, std::string_view item) {
    // Given both ends, std::equal also compares the lengths: "O" does not match "ON".
    return std::equal(given.begin(), given.end(), item.begin(), item.end(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

std::string Range(const NumberSetting& setting) {
    return Format("0 to %g %s", setting.top, setting.unit);
}

std::string Keys() {
    std::string keys;
    for (const ChoiceSetting& setting : kChoiceSettings)
        keys += std::string(keys.empty() ? "" : ", ") + setting.key;
    // The comma needs no test here as long as the loop above has listed at least one choice
    // setting.
    for (const NumberSetting& setting : kNumberSettings)
        keys += std::string(", ") + setting.key;
    return keys;
}

SettingParse Refused(std::string error) {
    return {std::nullopt, std::move(error)};
}

SettingParse Choose(const ChoiceSetting& setting, const std::string& value) {
    for (const char* item : setting.items)
        if (SameItem(value, item))
            return {SettingAssignment{setting.key, item, ChoiceCommand(setting, item)}, {}};
    return Refused(Format("--set %s: '%s' is not one of %s", setting.key, value.c_str(),
                          AllowedValues(setting.key).c_str()));
}

SettingParse Number(const NumberSetting& setting, const std::string& value) {
    // The window reads "12abc" as 12 and "abc" as 0; on a command line either is a slip of the
    // keyboard, so only a text the window's reading takes whole is a number here.
    if (value.empty() || ReadNumberLength(value) != value.size())
        return Refused(Format("--set %s: '%s' is not a number; %s takes %s", setting.key,
                              value.c_str(), setting.key, Range(setting).c_str()));
    // The range is checked only once the whole text is known to be a number, so each mistake gets
    // its own message.
    const double number = ReadNumber(value);
    if (!InSetRange(setting, number))
        return Refused(Format("--set %s: %s is out of range; %s takes %s", setting.key,
                              value.c_str(), setting.key, Range(setting).c_str()));
    // The assignment keeps the number as typed, while the command is built from the parsed value.
    return {SettingAssignment{setting.key, value, NumberCommand(setting, number)}, {}};
}

} // namespace

SettingParse ParseSettingAssignment(std::string_view text) {
    // The first equals sign splits the text, so "a=b=c" gives the key "a" and the value "b=c".
    const std::size_t equals = text.find('=');
    // A string_view need not end in a NUL, hence the explicit length for the format.
    if (equals == std::string_view::npos)
        return Refused(Format("--set takes KEY=VALUE, such as voltage=500, not '%.*s'",
                              static_cast<int>(text.size()), text.data()));
    const std::string key(text.substr(0, equals));
    const std::string value(text.substr(equals + 1));
    if (const ChoiceSetting* choice = FindChoice(key))
        return Choose(*choice, value);
    if (const NumberSetting* number = FindNumber(key))
        return Number(*number, value);
    return Refused(Format("--set: unknown key '%s'; the keys are %s", key.c_str(), Keys().c_str()));
}

std::string AllowedValues(std::string_view key) {
    if (const ChoiceSetting* choice = FindChoice(key)) {
        std::string items;
        for (const char* item : choice->items)
            items += std::string(items.empty() ? "" : "|") + item;
        return items;
    }
    if (const NumberSetting* number = FindNumber(key))
        return Range(*number);
    return {};
}

std::string SettingKeysHelp() {
    // The longest key of both tables sets the column, so it must be known before the first line is
    // formatted: at a width of 8, a key of 5 bytes gets three blanks and then the two fixed ones.
    std::size_t width = 0;
    for (const ChoiceSetting& setting : kChoiceSettings)
        width = std::max(width, std::string_view(setting.key).size());
    for (const NumberSetting& setting : kNumberSettings)
        width = std::max(width, std::string_view(setting.key).size());
    std::string help;
    const auto line = [&](const char* key) {
        help += Format("  %-*s  %s\n", static_cast<int>(width), key, AllowedValues(key).c_str());
    };
    for (const ChoiceSetting& setting : kChoiceSettings)
        line(setting.key);
    for (const NumberSetting& setting : kNumberSettings)
        line(setting.key);
    return help;
}
