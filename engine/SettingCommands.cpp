/*
 * Turns rows of the setting tables into command lines, and finds rows by key or keyword. Building
 * a line checks nothing: NumberCommand formats whatever it is given, so InSetRange has to be asked
 * first. The lookups walk the tables and compare exactly, letter case and a keyword's trailing
 * blank included.
 */
#include "engine/SettingCommands.h"

#include "engine/Format.h"

std::string ChoiceCommand(const ChoiceSetting& setting, std::string_view item) {
    std::string command = setting.keyword;
    command += item;
    command += "\r\n";
    return command;
}

bool InSetRange(const NumberSetting& setting, double value) {
    return !(value > setting.top || value < 0);
}

std::string NumberCommand(const NumberSetting& setting, double value) {
    // For the upper limit 0 gives the fixed ":UPPER 0.0", while 5 goes through the format and
    // gives ":UPPER 5.000E+06".
    if (value == 0 && setting.zeroCommand)
        return setting.zeroCommand;
    return Format(setting.format, value);
}

const ChoiceSetting* FindChoice(std::string_view key) {
    for (const ChoiceSetting& setting : kChoiceSettings)
        if (key == setting.key)
            return &setting;
    return nullptr;
}

const NumberSetting* FindNumber(std::string_view key) {
    for (const NumberSetting& setting : kNumberSettings)
        if (key == setting.key)
            return &setting;
    return nullptr;
}

const char* KeyForKeyword(std::string_view keyword) {
    for (const ChoiceSetting& setting : kChoiceSettings)
        if (keyword == setting.keyword)
            return setting.key;
    for (const NumberSetting& setting : kNumberSettings)
        if (keyword == setting.keyword)
            return setting.key;
    if (keyword == kHeaderSetting.keyword)
        return kHeaderSetting.key;
    return nullptr;
}
