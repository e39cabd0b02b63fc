#pragma once
#include "cli/SettingKeys.h"
#include "history/TestRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of kesto-cli, taken apart into a plain struct before anything is opened.

// `due --within`: the days looked ahead unless told, and the most.
inline constexpr int kDefaultWithinDays = 30;
inline constexpr int kMostWithinDays = 3650;

enum class Command {
    None,
    Ports,
    Identify,
    Stop,
    Backup,
    Restore,
    Run,
    Import,
    History,
    Report,
    Baseline,
    Procedure,
    Due
};

// How `run` writes its records.
enum class RecordFormat {
    Csv,       // the run journal's rows, header first
    JsonLines, // one JSON object per record
};

struct Options {
    Command command = Command::None;
    bool help = false;    // --help: the command's help (the program's without a command)
    bool version = false; // --version
    bool json = false;
    std::string port;
    std::uint32_t rate = 9600;               // bit/s; the window's Rate box starts at 9600 as well
    std::string file;                        // backup and restore: the backup file
    std::vector<std::string> operands;       // every operand: import's files, history's asset
    std::string restoreFile;                 // run --restore: a backup file sent before the run
    std::vector<SettingAssignment> settings; // run --set, in the order given
    int interval = 1;                        // seconds between result polls
    std::optional<std::int64_t> durationSeconds;
    // How long a lost line is waited for during a run; none: a lost line ends the run.
    std::optional<std::int64_t> reconnectSeconds;
    std::string out; // records to this file; empty or "-": standard output
    RecordFormat format = RecordFormat::Csv;
    // run and import: the record the run is stored under in the history (--asset and the rest),
    // giving the fields of the options given.
    TestRecord record{{}, {}, std::nullopt, RecordFields{}};
    std::optional<std::string> database; // --database; else KESTO_DATABASE or the setting
    std::optional<std::int64_t> testId;  // report and baseline --test
    std::string reportAsset;             // report --asset
    // procedure run --voltage POINT=V: the voltages of the steps that ask for theirs.
    std::map<std::string, int> pointVolts;
    std::string confirmWith;             // procedure run --confirm-with CMD
    int withinDays = kDefaultWithinDays; // due --within
};

// The options, or a usage error: one line without the program's name.
struct ParsedOptions {
    Options options;
    std::string error;
};

// The arguments after the program's name. --help and --version anywhere win over any mistake
// in the rest, so that help is never out of reach.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// A duration: whole seconds, or a whole number with s, m or h ("90s", "10m", "1h", "90").
std::optional<std::int64_t> ParseDuration(std::string_view text);

// The command's name as typed ("run"); empty for Command::None.
std::string_view CommandName(Command command);

// --help of the program (Command::None) or of one command; ends with a line feed.
std::string HelpText(Command command);

// --version: "kesto-cli 1.0".
std::string VersionText();
