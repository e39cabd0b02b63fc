#pragma once
#include <optional>
#include <string>
#include <string_view>

// The --set KEY=VALUE of the command line, on the window's setting table
// (engine/SettingCommands.h): the keys are the table's, the values those the window takes.

struct SettingAssignment {
    std::string key;
    std::string value;   // the item's text as the window lists it, or the number as given
    std::string command; // the line the window sends for it (it upper-cases the line on sending)
};

// An assignment, or else a one-line message naming the key and the values it takes.
struct SettingParse {
    std::optional<SettingAssignment> assignment;
    std::string error;
};

// Reads "KEY=VALUE". A choice takes one of its combo box's items; a limit or time a number in
// the window's unit (MΩ, seconds) that the window's number reading reads to its end, from 0 to
// the top its SET button allows.
SettingParse ParseSettingAssignment(std::string_view text);

// What a key takes, for messages and --help: "OFF|ON", "0 to 999 s". Empty for an unknown key.
std::string AllowedValues(std::string_view key);

// Every key, one per line, with what it takes.
std::string SettingKeysHelp();
