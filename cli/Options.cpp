/*
 * Turns the command line into an Options struct or an error message, and writes the help and
 * version texts. Two constant tables, one of commands and one of options, drive both the parsing
 * and the help, joined by a bit per command. ParseOptions hands the arguments to a Parser, which
 * settles help and version, finds the command in the first argument, takes the remaining arguments
 * one by one and at the end checks what the command requires. Errors travel back as strings: empty
 * means good, and the first message ends the parsing.
 */
#include "cli/Options.h"

#include "engine/ProcedureFile.h"

#include "cli/ExitCodes.h"
#include "engine/Format.h"
#include "engine/ShownText.h"
#include "history/RecordKeys.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>

#ifndef KESTO_VERSION
#error "KESTO_VERSION names the program's version"
#endif

namespace {

constexpr int kIntervalMost = 9999; // the window's interval box: 1 to 9999 s
// What the time options can hold: a run counts 100 ms ticks in an int (50,000 h is 1.8e9
// ticks), and a lost line is waited for by a timer of int milliseconds (500 h is 1.8e9 ms).
constexpr std::int64_t kMostDurationHours = 50000;
constexpr std::int64_t kMostReconnectHours = 500;
constexpr int kMostIntervalMonths = 120; // a test every ten years at the least

// One bit per command lets an option row name several commands in one mask; a row applies when its
// mask and the command's bit overlap. A new command needs a bit of its own.
enum CommandBit : unsigned {
    kPortsBit = 1u << 0,
    kIdentifyBit = 1u << 1,
    kBackupBit = 1u << 2,
    kRestoreBit = 1u << 3,
    kRunBit = 1u << 4,
    kImportBit = 1u << 5,
    kHistoryBit = 1u << 6,
    kReportBit = 1u << 7,
    kBaselineBit = 1u << 8,
    kStopBit = 1u << 9,
    kProcedureBit = 1u << 10,
    kDueBit = 1u << 11,
};
// Finish refuses these commands without --port. The procedure command is left out because only its
// `run` needs the line, so Finish tests for that separately.
constexpr unsigned kOnLine = kIdentifyBit | kStopBit | kBackupBit | kRestoreBit | kRunBit;
// The commands that store a run under a test record.
constexpr unsigned kRecording = kRunBit | kImportBit | kProcedureBit;
// The commands that accept --database.
constexpr unsigned kUsingHistory = kRecording | kHistoryBit | kReportBit | kBaselineBit | kDueBit;

// How many operands a command takes.
enum class Operands { None, One, Many };

// `operand` and `operands` go together: the name is nullptr exactly where the command takes none.
// Finish reads the name's first letter when an operand is missing, so a row with One or Many must
// have a name.
struct CommandEntry {
    Command command;
    const char* name;
    unsigned bit;
    const char* operand; // the operand's name in the help, or nullptr
    Operands operands;
    const char* summary;
    const char* description;
};

// The order of the rows is the order of the commands in the program's help.
constexpr CommandEntry kCommands[] = {
    {Command::Ports, "ports", kPortsBit, nullptr, Operands::None, "list the serial ports",
     "Lists the serial ports as the window's Port list offers them, in the same order: virtual\n"
     "ports (links to pseudo-terminals) first, then hardware ports with what the system knows\n"
     "of them: description, maker, serial number and the stable name under /dev/serial/by-id.\n"},
    {Command::Identify, "identify", kIdentifyBit, nullptr, Operands::None,
     "show the instrument's identity and settings",
     "Opens the port, checks the instrument's identity and reads back its settings, as OPEN in\n"
     "the window does; prints them as key=value lines, the keys those of run --set, and then\n"
     "whether the instrument is testing now (testing=yes or no), asked after the read-back.\n"},
    {Command::Stop, "stop", kStopBit, nullptr, Operands::None,
     "stop a test going on at the instrument",
     "Opens the port, checks the instrument's identity, sends the stop command and waits up to\n"
     "2 s for the instrument to report the stop state (the command goes once more when it\n"
     "does not answer at first); says what it reported. For a test that a program which died\n"
     "left going. Exit 0 when the instrument reports it stopped, is discharging or was not\n"
     "testing; 4 when it does not answer; 10 when it does not confirm the stop.\n"},
    {Command::Backup, "backup", kBackupBit, "FILE", Operands::One,
     "save the instrument's settings to FILE",
     "Reads back the instrument's settings and writes them to FILE in the window's backup\n"
     "form (BACKUP...). FILE is replaced whole.\n"},
    {Command::Restore, "restore", kRestoreBit, "FILE", Operands::One,
     "send the settings of FILE back",
     "Sends the settings of a backup file to the instrument, as RESTORE... does. A file that\n"
     "is not a backup is refused before anything is sent.\n"},
    {Command::Run, "run", kRunBit, nullptr, Operands::None,
     "make a measurement run and write its records",
     "Opens the port, sends --restore and --set if given, starts a run and polls its result\n"
     "every interval until the instrument stops, --duration passes, or Ctrl+C. Each record is\n"
     "written and flushed the moment it is taken, and goes to the run journal as in the\n"
     "window. With --reconnect-for, a lost line is watched for; when the instrument is back\n"
     "and still testing, the run goes on (the results missed are records flagged lost); the\n"
     "start command is never sent again. At the end the run's figures follow: R at 15 s,\n"
     "30 s, 1 min and 10 min, DAR and PI with their grades, and the IEEE 43-2013 minimum PI.\n"
     "With --asset, the run is stored in the history as a test of that asset when it ends\n"
     "(one ended by a lost line with that mark); the test record's options describe it.\n"
     "The asset's fields whose options are not given keep what the history holds; an option\n"
     "given empty clears its field (--kv '').\n"
     "A run puts high voltage on the terminals. However the program ends once the run has\n"
     "started, it stops the test first and waits up to 2 s for the instrument to confirm:\n"
     "--duration reached, Ctrl+C (SIGINT), Ctrl+\\ (SIGQUIT), SIGTERM, SIGHUP (the terminal\n"
     "or the session closed), standard output closed (a pipe whose reader left: `| head`),\n"
     "records that cannot be written (a full disk, the file-size limit: SIGXFSZ), a line that\n"
     "comes back too late or with the test not to be taken up. Ctrl+Z (SIGTSTP) is refused\n"
     "while a test may be under way. A lost line is watched for 5 s (or --reconnect-for) to\n"
     "stop the test once it is back. The records taken are always in the run journal.\n"},
    {Command::Import, "import", kImportBit, "FILE...", Operands::Many,
     "store run journals in the history",
     "Stores runs from their journal files (runs/*.csv in the data folder) in the history,\n"
     "each once only: a run taken while the program was killed or the database was away.\n"
     "A journal written for an asset knows its test record; for one that does not, --asset\n"
     "and the test record's options attach it to an asset. The options given are added to\n"
     "what a journal's test record holds; its instrument, test voltage and place in a\n"
     "procedure are kept.\n"},
    {Command::History, "history", kHistoryBit, "ASSET", Operands::One, "list an asset's tests",
     "Lists the tests of an asset, oldest first: date, purpose, test voltage, temperatures,\n"
     "R at 1 min raw and corrected to the reference temperature, DAR, PI, the verdict (IEEE\n"
     "43-2013 for rotating machines, NETA's Table 100.1 for other kinds), and the change of\n"
     "the corrected R at 1 min from the baseline test; a test below half the baseline's (the\n"
     "history's setting) is flagged.\n"},
    {Command::Report, "report", kReportBit, nullptr, Operands::None,
     "write a PDF report of a test or an asset",
     "Writes a PDF report of one test (--test ID, as `history` lists it) or of an asset's\n"
     "history (--asset ASSET) to --out FILE.\n"},
    {Command::Baseline, "baseline", kBaselineBit, nullptr, Operands::None,
     "mark a test as its asset's baseline",
     "Marks a test (--test ID, as `history` lists it) as the baseline its asset's tests are\n"
     "compared with, as \"Mark as baseline\" in the History window does; a mark on another of\n"
     "the asset's tests is cleared. Without a mark, an asset's first test is its baseline.\n"},
    {Command::Procedure, "procedure", kProcedureBit, "list | show NAME|FILE | run NAME|FILE",
     Operands::Many, "list, show or run the test procedures",
     "A test procedure is the runs that make one test of an asset: each at a measuring point\n"
     "and a voltage, for a time, after a prompt for what to connect. `list` names those the\n"
     "program brings and the user's own (TOML files in the procedures folder of the data\n"
     "folder; one named as a built-in procedure is used in its place); `show` prints the steps\n"
     "of one, by name or from a file, and refuses a wrong file with the line at fault.\n"
     "`run` runs one on the instrument on --port: each step sets its voltage and measure time\n"
     "and runs as `run` does; a prompt is asked only once the instrument reports the stop\n"
     "state, on the terminal, where keys pressed before it are dropped and only y, yes or the\n"
     "step's point (any case) and Enter start the step (q, n, no, abort or the end of input\n"
     "abort; anything else is asked again), or confirmed by --confirm-with's command. A step\n"
     "that ends early, breaks down (a reading below a tenth of the one before), is off its\n"
     "voltage or gives fewer than two readings ends the procedure; a reading below the lower\n"
     "limit, or none to judge it by, never leads to a higher voltage. Each step is timed by\n"
     "the instrument, at most 999 s. The voltage and measure time are sent back as found at\n"
     "the end, and after the stop on every other ending (standard error says whether they\n"
     "were); an instrument silent for 2 s ends the procedure, the stop sent, with exit 10.\n"
     "With --asset each step is stored as a measurement of one test. Exit 9 when the verdict\n"
     "is fail or a flag is raised: a step-voltage drop of more than 25 %, phases more than 2\n"
     "times apart, a step ended early (the history's settings hold the two limits).\n"},
    {Command::Due, "due", kDueBit, nullptr, Operands::None, "list the assets whose tests are due",
     "Lists the assets with a test interval (run or import --test-interval-months) whose next\n"
     "test falls within --within days from now: due the interval's calendar months after the\n"
     "start of the last test, or now for an asset not tested yet. Overdue assets come first,\n"
     "marked as such, then the others by due date.\n"},
};

// Takes an option's value into the test record; a message when it is wrong.
using RecordValue = std::string (*)(const std::string& value, TestRecord& record);

// There are three kinds of rows. A null `value` makes a flag. A row with `field` passes its value
// to that function, which fills the test record. The others are told apart by name in
// Parser::Take, so a new row without `field` needs a branch there.
struct OptionEntry {
    const char* name;
    const char* value; // the value's name in the help, or nullptr for a flag
    unsigned commands;
    const char* help;
    RecordValue field = nullptr; // a field of the test record
    // The field that the option gives: given empty, it clears the field.
    std::optional<RecordField> gives = std::nullopt;
};

// A number for a record field: decimal point, finite, within [least, most]; empty: none.
std::string TakeNumber(const char* name, const std::string& value, double least, double most,
                       std::optional<double>& field) {
    // An empty value succeeds and clears the field, which is how `--kv ''` removes a rated
    // voltage.
    if (value.empty()) {
        field.reset();
        return {};
    }
    // from_chars ignores the locale, so the decimal sign is a point whatever the system's
    // language.
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The end must be reached, so \"13.8\" passes but \"13,8\" stops at the comma and is refused.
    // from_chars also reads \"nan\" and \"inf\"; a NaN would slip through both range comparisons,
    // hence isfinite. The bounds themselves are allowed.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number) ||
        number < least || number > most)
        return Format("%s takes a number from %g to %g, not '%s'", name, least, most,
                      value.c_str());
    // Assigned only after the checks, so a refused value leaves the field as it was.
    field = number;
    return {};
}

// The key is looked up by `fromKey`, which gives nothing for a word it does not know; `keys`
// serves the message alone. Template deduction keeps the two overloads apart: an optional field
// does not match the plain Choice of this one.
template <typename Choice>
std::string TakeChoice(const char* name, const std::string& value,
                       std::optional<Choice> (*fromKey)(std::string_view), std::string_view keys,
                       Choice& field) {
    const std::optional<Choice> choice = fromKey(value);
    if (!choice)
        return Format("%s takes one of %s, not '%s'", name, std::string(keys).c_str(),
                      value.c_str());
    field = *choice;
    return {};
}

// A choice that may be none: empty.
template <typename Choice>
std::string TakeChoice(const char* name, const std::string& value,
                       std::optional<Choice> (*fromKey)(std::string_view), std::string_view keys,
                       std::optional<Choice>& field) {
    if (value.empty()) {
        field.reset();
        return {};
    }
    // A plain Choice selects the overload above, which does the lookup and words the error. The
    // temporary reaches the field only when that succeeded, so a wrong key does not overwrite an
    // earlier choice with a default.
    Choice choice{};
    std::string error = TakeChoice(name, value, fromKey, keys, choice);
    if (error.empty())
        field = choice;
    return error;
}

// A test interval: whole months, 1 to kMostIntervalMonths; empty: none.
std::string TakeMonths(const char* name, const std::string& value, std::optional<int>& field) {
    if (value.empty()) {
        field.reset();
        return {};
    }
    // Reading into an int makes from_chars report a number too large for it. \"6.5\" stops at the
    // point and is refused as not read to its end; \"0\" and \"-3\" are read but fall below 1.
    int months = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), months);
    if (error != std::errc() || end != value.data() + value.size() || months < 1 ||
        months > kMostIntervalMonths)
        return Format("%s takes whole months from 1 to %d, not '%s'", name, kMostIntervalMonths,
                      value.c_str());
    field = months;
    return {};
}

// A calendar date written YYYY-MM-DD; empty: none.
std::string TakeDate(const char* name, const std::string& value, std::string& field) {
    // An empty string stands for no date, so this field needs no optional.
    if (value.empty()) {
        field.clear();
        return {};
    }
    int year = 0;
    unsigned month = 0, day = 0;
    // The length is tested first, which keeps the indexes and pointers after it within the text.
    // Each from_chars must end exactly at the end of its part, so \"2024-0x-05\" fails: the month
    // stops after one digit.
    const bool shaped =
        value.size() == 10 && value[4] == '-' && value[7] == '-' &&
        std::from_chars(value.data(), value.data() + 4, year).ptr == value.data() + 4 &&
        std::from_chars(value.data() + 5, value.data() + 7, month).ptr == value.data() + 7 &&
        std::from_chars(value.data() + 8, value.data() + 10, day).ptr == value.data() + 10;
    // The shape alone would let impossible days through: \"2024-02-30\" is shaped but not ok(),
    // while \"2024-02-29\" passes because 2024 is a leap year.
    if (!shaped || !std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                                std::chrono::day(day))
                        .ok())
        return Format("%s takes a date as YYYY-MM-DD, not '%s'", name, value.c_str());
    // The text is stored, not the three numbers, which served only to check it.
    field = value;
    return {};
}

// A name may take a row per group of commands, where its meaning differs between them.
constexpr OptionEntry kOptions[] = {
    {"--port", "P", kOnLine | kProcedureBit, "the serial port, as `ports` lists it"},
    {"--rate", "R", kOnLine | kProcedureBit,
     "the line rate the instrument is set to, in bit/s (default 9600)"},
    {"--restore", "FILE", kRunBit, "send the settings of a backup file before the run"},
    {"--set", "KEY=VALUE", kRunBit, "send one setting before the run; may be repeated"},
    {"--interval", "S", kRunBit, "seconds between result polls, 1 to 9999 (default 1)"},
    {"--duration", "D", kRunBit, "stop the run after D (default: when the instrument stops)"},
    {"--reconnect-for", "D", kRunBit,
     "wait up to D for a lost line; a test still going on is taken up again"},
    {"--out", "FILE", kRunBit, "write the records to FILE (default: standard output)"},
    {"--format", "csv|jsonl", kRunBit, "the records as CSV rows or JSON lines (default csv)"},
    {"--json", nullptr, kPortsBit, "a JSON array instead of aligned text"},
    {"--json", nullptr, kIdentifyBit,
     "a JSON object instead of key=value lines (testing: true or false)"},
    {"--json", nullptr, kRunBit, "the figures as one JSON object instead of aligned text"},
    {"--json", nullptr, kHistoryBit, "the tests as one JSON array instead of aligned text"},
    {"--json", nullptr, kProcedureBit, "JSON instead of aligned text"},
    {"--out", "DIR", kProcedureBit, "run: write each step's records to DIR as CSV"},
    {"--voltage", "POINT=V", kProcedureBit,
     "run: the test voltage of the steps at POINT that the procedure asks for; may be repeated"},
    {"--confirm-with", "CMD", kProcedureBit,
     "run: instead of asking on the terminal, run CMD before each step with a prompt (the point "
     "in KESTO_POINT, the prompt in KESTO_PROMPT; its output on standard error, in a process "
     "group of its own that is ended with kesto-cli); the step starts only if it exits 0"},
    {"--json", nullptr, kDueBit, "the assets as one JSON object instead of aligned text"},
    {"--within", "DAYS", kDueBit, "list the tests due within DAYS days from now (default 30)"},
    {"--database", "URI", kUsingHistory,
     "the history: a SQLite file or postgresql://USER@HOST/NAME (default: see the manual)"},
    {"--test", "ID", kReportBit, "report this test"},
    {"--asset", "ASSET", kReportBit, "report this asset's history"},
    {"--out", "FILE", kReportBit, "the PDF file to write"},
    {"--test", "ID", kBaselineBit, "the test to mark"},
    // The test record.
    {"--asset", "ASSET", kRecording, "the asset's ID: the run is stored as a test of it",
     [](const std::string& v, TestRecord& r) {
         // The lambdas capture nothing, so they convert to the plain function pointer RecordValue
         // and the table can stay constexpr. This row sets no `gives`, so Take refuses an empty ID
         // before this is called.
         r.asset.id = v;
         return std::string();
     }},
    {"--description", "TEXT", kRecording, "what the asset is",
     [](const std::string& v, TestRecord& r) {
         // Free text is accepted as it comes, so the message returned is empty. The RecordField
         // that follows lets an empty value through to clear the description.
         r.asset.description = v;
         return std::string();
     },
     RecordField::Description},
    {"--location", "TEXT", kRecording, "where the asset is",
     [](const std::string& v, TestRecord& r) {
         r.asset.location = v;
         return std::string();
     },
     RecordField::Location},
    {"--kind", "KIND", kRecording, "rotating-machine (default), cable, transformer or other",
     [](const std::string& v, TestRecord& r) {
         return TakeChoice("--kind", v, &AssetKindFromKey, AssetKindKeys(), r.asset.kind);
     },
     RecordField::Kind},
    {"--kv", "KV", kRecording, "the asset's rated voltage in kV",
     [](const std::string& v, TestRecord& r) {
         // The bounds are in kV and included: 1000 is accepted, 1000.5 is refused.
         return TakeNumber("--kv", v, 0, 1000, r.asset.ratedKv);
     },
     RecordField::RatedKv},
    {"--class", "A|B|F|H", kRecording, "the insulation class",
     [](const std::string& v, TestRecord& r) {
         return TakeChoice("--class", v, &InsulationClassFromKey, InsulationClassKeys(),
                           r.asset.insulationClass);
     },
     RecordField::InsulationClass},
    {"--winding", "TYPE", kRecording,
     "pre-1970 (made before about 1970, and field windings), form-wound (AC, after about "
     "1970) or random-wound (and form-wound below 1 kV)",
     [](const std::string& v, TestRecord& r) {
         return TakeChoice("--winding", v, &WindingTypeFromKey, WindingTypeKeys(), r.asset.winding);
     },
     RecordField::Winding},
    {"--test-interval-months", "N", kRecording, "test the asset every N months (see `due`)",
     [](const std::string& v, TestRecord& r) {
         // The range is checked in TakeMonths, since this is the one option that holds months.
         return TakeMonths("--test-interval-months", v, r.asset.testIntervalMonths);
     },
     RecordField::TestInterval},
    {"--asset-procedure", "NAME", kRecording, "the procedure the asset's next test uses",
     [](const std::string& v, TestRecord& r) {
         // The name is stored as given; no procedure is looked up while the options are parsed.
         r.asset.procedure = v;
         return std::string();
     },
     RecordField::Procedure},
    {"--purpose", "PURPOSE", kRecording,
     "commissioning, routine (default), after-repair or troubleshooting",
     [](const std::string& v, TestRecord& r) {
         return TakeChoice("--purpose", v, &TestPurposeFromKey, TestPurposeKeys(),
                           r.conditions.purpose);
     },
     RecordField::Purpose},
    {"--operator", "NAME", kRecording, "who made the test",
     [](const std::string& v, TestRecord& r) {
         r.conditions.operatorName = v;
         return std::string();
     },
     RecordField::Operator},
    {"--ambient", "C", kRecording, "the ambient temperature in °C",
     [](const std::string& v, TestRecord& r) {
         // Degrees Celsius. A negative value such as `--ambient -5` can be written as a separate
         // argument, because ParseCommand rejects only values that begin with two dashes.
         return TakeNumber("--ambient", v, -60, 100, r.conditions.ambientC);
     },
     RecordField::Ambient},
    {"--temperature", "C", kRecording,
     "the insulation's temperature in °C, to which the correction applies",
     [](const std::string& v, TestRecord& r) {
         // The upper bound is higher than the ambient one: 155 is accepted here and refused for
         // --ambient.
         return TakeNumber("--temperature", v, -60, 250, r.conditions.insulationC);
     },
     RecordField::Insulation},
    {"--humidity", "PERCENT", kRecording, "the relative humidity in %",
     [](const std::string& v, TestRecord& r) {
         // A percentage, so 0 and 100 are both valid and 100.1 is not.
         return TakeNumber("--humidity", v, 0, 100, r.conditions.humidityPercent);
     },
     RecordField::Humidity},
    {"--calibration-due", "YYYY-MM-DD", kRecording,
     "when the instrument's calibration is due (remembered per instrument)",
     [](const std::string& v, TestRecord& r) {
         return TakeDate("--calibration-due", v, r.conditions.calibrationDue);
     },
     RecordField::CalibrationDue},
    {"--notes", "TEXT", kRecording, "anything else worth keeping with the test",
     [](const std::string& v, TestRecord& r) {
         // Notes are free text like the description, with no check and no length limit here.
         r.conditions.notes = v;
         return std::string();
     },
     RecordField::Notes},
};

// Names must match whole and in lower case as the table has them; there are no abbreviations. The
// pointer is into the constant table, or nullptr for an unknown word.
const CommandEntry* CommandNamed(std::string_view name) {
    for (const CommandEntry& entry : kCommands)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The way back from the enum to its row. nullptr means that no row has this command, and both
// callers have a fallback for it.
const CommandEntry* EntryOf(Command command) {
    for (const CommandEntry& entry : kCommands)
        if (entry.command == command)
            return &entry;
    return nullptr;
}

// Name and bit must both match, because one name can have several rows: --out is a file for run
// and report but a directory for procedure, and --asset fills the test record for run but selects
// the asset for report.
const OptionEntry* OptionNamed(std::string_view name, unsigned commandBit) {
    for (const OptionEntry& entry : kOptions)
        if (name == entry.name && (entry.commands & commandBit))
            return &entry;
    return nullptr;
}

// Compares the whole argument, so `--help=x` is not a request for help and ends up as an unknown
// option.
bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}
// The short form is a capital V.
bool IsVersion(std::string_view argument) {
    return argument == "--version" || argument == "-V";
}

// Digits only, at most nine of them: no sign, no blanks, nothing that could overflow.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    // The emptiness test is needed because all_of is true for an empty text. Nine digits give at
    // most 999999999, which also fits an int, so callers may narrow the result after their range
    // checks. Multiplied by 3600 in ParseDuration it is about 3.6e12, well within 64 bits.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    // Builds the value digit by digit: \"120\" goes 1, 12, 120.
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// Works through one command line once: m_next and m_seen carry the progress, so a second Parse
// would need a new object. The arguments are held by reference and must outlive the parser, as
// they do in ParseOptions.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    // An empty `error` means that the options are complete. With an error, `options` holds
    // whatever was taken before it and should not be acted on.
    ParsedOptions Parse() {
        ParsedOptions parsed;
        Options& options = parsed.options;
        // Help and version first: they hold whatever else is wrong.
        for (const std::string& argument : m_arguments) {
            // What follows `--` is an operand, so `import -- --help` names a file and does not ask
            // for help.
            if (argument == "--")
                break;
            // Each argument is looked at by itself, without knowing whether it is an option's
            // value; `--notes -h` therefore asks for help too.
            options.help = options.help || IsHelp(argument);
            options.version = options.version || IsVersion(argument);
        }
        // The command is set before the return for help, so that `run --help` can show the help of
        // run. An unknown word is passed over here and reported only further down, when no help
        // was asked for.
        if (!m_arguments.empty())
            if (const CommandEntry* entry = CommandNamed(m_arguments.front()))
                options.command = entry->command;
        if (options.help || options.version)
            return parsed;

        if (m_arguments.empty()) {
            parsed.error = "no command given";
            return parsed;
        }
        const CommandEntry* entry = CommandNamed(m_arguments.front());
        if (!entry) {
            // An option in first place gets its own message: `--port P identify` is told that
            // --port comes after a command, not that --port is an unknown command.
            parsed.error = m_arguments.front().starts_with("-")
                               ? Format("%s comes after a command", m_arguments.front().c_str())
                               : Format("unknown command '%s'", m_arguments.front().c_str());
            return parsed;
        }
        parsed.error = ParseCommand(*entry, options);
        return parsed;
    }

private:
    // Options and operands may be mixed in any order. The required ones can be checked only in
    // Finish, once the last argument has been read.
    std::string ParseCommand(const CommandEntry& entry, Options& options) {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        // Starts at 1 because argument 0 is the command. The loop has no step of its own: the body
        // moves m_next by one, or by two when an option takes the next argument as its value.
        for (m_next = 1; m_next < m_arguments.size();) {
            const std::string& argument = m_arguments[m_next++];
            // A single `-` counts as an operand. After `--` even words with leading dashes do.
            if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
                operands.push_back(argument);
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            // The first equals sign splits the argument, so `--set=KEY=V` gives the name --set and
            // the value KEY=V. Without one, `equals` is npos and substr returns the whole
            // argument.
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const OptionEntry* option = OptionNamed(name, entry.bit);
            // The second lookup, with all bits set, only chooses the message: `history --port P`
            // is told that --port does not apply to history, while a name in no row is unknown.
            if (!option)
                return OptionNamed(name, ~0u)
                           ? Format("%s does not apply to %s", name.c_str(), entry.name)
                           : Format("unknown option %s", name.c_str());
            std::string value;
            // A flag's value stays empty, and one given with an equals sign is refused:
            // `--json=yes` is an error.
            if (!option->value) {
                if (equals != std::string::npos)
                    return Format("%s takes no value", name.c_str());
            } else if (equals != std::string::npos) {
                // This form takes anything after the equals sign, also a value that begins with
                // two dashes or an empty one.
                value = argument.substr(equals + 1);
            } else if (m_next < m_arguments.size() && !m_arguments[m_next].starts_with("--")) {
                // The next argument is the value unless it begins with two dashes, so a forgotten
                // value does not swallow the following option. One dash is allowed for negative
                // numbers, and an empty argument is taken as an empty value.
                value = m_arguments[m_next++];
            } else {
                return Format("%s needs a value: %s %s", name.c_str(), name.c_str(), option->value);
            }
            // insert reports false for a name already present. --set and --voltage may be
            // repeated, so they are exempt here and refuse only a repeated key or point in their
            // own branches.
            if (name != "--set" && name != "--voltage" && !m_seen.insert(name).second)
                return Format("%s is given twice", name.c_str());
            if (std::string error = Take(*option, value, options); !error.empty())
                return error;
        }
        return Finish(entry, operands, options);
    }

    // One option's value into the struct; a message when the value is wrong.
    static std::string Take(const OptionEntry& option, const std::string& value, Options& options) {
        const std::string_view name = option.name;
        // An empty value passes only for rows with `gives`, where it means clear the field. Flags
        // are let through by the first condition, as their value is empty by nature.
        if (option.value && value.empty() && !option.gives)
            return Format("%s needs a value", option.name);
        // Rows of the test record end here. That is why a run's --asset does not reach the branch
        // for --asset further down, which belongs to report.
        if (option.field) {
            std::string error = option.field(value, options.record);
            // Noted only after the value was accepted. This mark tells a field cleared on purpose
            // from one whose option was not given, since both are empty in the record.
            if (error.empty() && option.gives)
                options.record.given.Add(*option.gives);
            return error;
        }
        // The row was already matched to the command, so a name alone is enough here, and commands
        // share members: --json and --out store to the same place whichever command they came
        // with.
        if (name == "--json") {
            options.json = true;
        } else if (name == "--port") {
            options.port = value;
        } else if (name == "--rate") {
            // Any whole number from 1 is taken; whether the port supports the rate is not checked
            // here. At most nine digits fit 32 bits, so the cast loses nothing.
            const std::optional<std::int64_t> rate = WholeNumber(value);
            if (!rate || *rate < 1)
                return Format("--rate takes a whole number of bit/s, such as 9600, not '%s'",
                              value.c_str());
            options.rate = static_cast<std::uint32_t>(*rate);
        } else if (name == "--restore") {
            options.restoreFile = value;
        } else if (name == "--set") {
            // The result holds either an assignment or the reason why there is none, and that
            // reason is passed on unchanged.
            SettingParse setting = ParseSettingAssignment(value);
            if (!setting.assignment)
                return setting.error;
            // Compared by the parsed key rather than by the argument's text, so the same key with
            // two different values is caught as well.
            for (const SettingAssignment& earlier : options.settings)
                if (earlier.key == setting.assignment->key)
                    return Format("--set %s is given twice", earlier.key.c_str());
            options.settings.push_back(std::move(*setting.assignment));
        } else if (name == "--interval") {
            // Zero is refused as well as numbers above the limit.
            const std::optional<std::int64_t> interval = WholeNumber(value);
            if (!interval || *interval < 1 || *interval > kIntervalMost)
                return Format("--interval takes whole seconds from 1 to %d, not '%s'",
                              kIntervalMost, value.c_str());
            options.interval = static_cast<int>(*interval);
        } else if (name == "--duration") {
            return TakeDuration(option.name, value, kMostDurationHours, options.durationSeconds);
        } else if (name == "--reconnect-for") {
            return TakeDuration(option.name, value, kMostReconnectHours, options.reconnectSeconds);
        } else if (name == "--out") {
            options.out = value;
        } else if (name == "--confirm-with") {
            options.confirmWith = value;
        } else if (name == "--voltage") {
            return TakePointVoltage(value, options.pointVolts);
        } else if (name == "--database") {
            options.database = value;
        } else if (name == "--test") {
            // Assigned before the check, so a refused number may remain in the options; the error
            // returned keeps them from being used. Test numbers start at 1.
            options.testId = WholeNumber(value);
            if (!options.testId || *options.testId < 1)
                return Format("--test takes a test's number, as history lists it, not '%s'",
                              value.c_str());
        } else if (name == "--asset") {
            // Reached only through report's row, which has no `field`.
            options.reportAsset = value;
        } else if (name == "--within") {
            // No lower check is needed, because WholeNumber accepts no sign. 0 is valid and lists
            // what is due now.
            const std::optional<std::int64_t> days = WholeNumber(value);
            if (!days || *days > kMostWithinDays)
                return Format("--within takes whole days from 0 to %d, not '%s'", kMostWithinDays,
                              value.c_str());
            options.withinDays = static_cast<int>(*days);
        } else if (name == "--format") {
            // The two words must match exactly, in lower case.
            if (value == "csv")
                options.format = RecordFormat::Csv;
            else if (value == "jsonl")
                options.format = RecordFormat::JsonLines;
            else
                return Format("--format takes csv or jsonl, not '%s'", value.c_str());
        }
        return {};
    }

    // POINT=V: one of the instrument's test voltages for a measuring point.
    static std::string TakePointVoltage(const std::string& value,
                                        std::map<std::string, int>& pointVolts) {
        // The last equals sign is used, so a point's name may contain one itself: `A=B=500` means
        // 500 V at the point `A=B`.
        const std::size_t equals = value.rfind('=');
        // A missing equals sign is handled first: npos + 1 wraps to 0, and substr would then read
        // the whole text as the voltage.
        const std::optional<std::int64_t> volts =
            equals == std::string::npos ? std::nullopt : WholeNumber(value.substr(equals + 1));
        // An equals sign in first place means an empty point. `volts` is tested before it is
        // dereferenced, and the value must be one of the instrument's own voltages, without a
        // unit: `500V` is refused by WholeNumber.
        if (equals == 0 || !volts || !IsTestVoltage(static_cast<int>(*volts)))
            return Format("--voltage takes POINT=V with V one of %s, not '%s'",
                          TestVoltagesText().c_str(), value.c_str());
        // Checked before the point is stored or repeated in the message below. UnfitToShow gives
        // the words for what is wrong, or nothing.
        if (const std::optional<const char*> unfit = UnfitToShow(value.substr(0, equals)))
            return Format("--voltage: the point before '=' holds %s", *unfit);
        // emplace does not replace an existing entry; its false result shows that the point
        // already has a voltage.
        if (!pointVolts.emplace(value.substr(0, equals), static_cast<int>(*volts)).second)
            return Format("--voltage %s is given twice", value.substr(0, equals).c_str());
        return {};
    }

    // A time option: at least a second, at most `mostHours`.
    static std::string TakeDuration(const char* name, const std::string& value,
                                    std::int64_t mostHours, std::optional<std::int64_t>& seconds) {
        // Hours are turned into seconds for the comparison: 500 h is 1800000 s, so `500h` passes
        // for --reconnect-for and `501h` does not. A text that is no duration leaves `seconds`
        // empty and gives the same message.
        seconds = ParseDuration(value);
        if (!seconds || *seconds < 1 || *seconds > mostHours * 3600)
            return Format("%s takes a time from 1s to %lldh, such as 90s, 10m or 1h, not '%s'",
                          name, static_cast<long long>(mostHours), value.c_str());
        return {};
    }

    // The operand count is checked first, because the later steps read the first operand without
    // testing for it.
    static std::string Finish(const CommandEntry& entry, const std::vector<std::string>& operands,
                              Options& options) {
        // The article follows the first letter of the operand's name: \"history needs an ASSET\",
        // \"backup needs a FILE\".
        if (entry.operands != Operands::None && operands.empty())
            return Format("%s needs %s %s", entry.name,
                          std::string_view("AEIOU").find(entry.operand[0]) != std::string_view::npos
                              ? "an"
                              : "a",
                          entry.operand);
        if (entry.operands == Operands::One && operands.size() > 1)
            return Format("%s takes one %s, not also '%s'", entry.name, entry.operand,
                          operands[1].c_str());
        if (entry.operands == Operands::None && !operands.empty())
            return Format("%s takes no operand, not '%s'", entry.name, operands.front().c_str());
        // The whole list is kept for commands with several operands; a command with exactly one
        // finds it in `file` too.
        options.operands = operands;
        if (entry.operands == Operands::One)
            options.file = operands.front();
        // front() is valid here: the bit test lets only the procedure command through, and that
        // command takes Many, so an empty list was refused above. Other words such as `list` need
        // no port and pass.
        const bool procedureRun = (entry.bit & kProcedureBit) && operands.front() == "run";
        if (((entry.bit & kOnLine) || procedureRun) && options.port.empty())
            return Format("%s needs --port P", procedureRun ? "procedure run" : entry.name);
        // The two sides are equal when both options are given or when neither is, and both cases
        // are refused. With --test alone it compares true with false, and the report goes on.
        if ((entry.bit & kReportBit) &&
            (options.testId.has_value() == !options.reportAsset.empty()))
            return "report needs either --test ID or --asset ASSET";
        if ((entry.bit & kReportBit) && options.out.empty())
            return "report needs --out FILE";
        // The number itself was checked in Take, so here only its presence counts.
        if ((entry.bit & kBaselineBit) && !options.testId)
            return "baseline needs --test ID";
        return {};
    }

    const std::vector<std::string>& m_arguments;
    // The index of the next argument to read, always past the one being handled.
    std::size_t m_next = 0;
    // The option names met so far, without their values.
    std::set<std::string> m_seen;
};

// Built from the table of exit codes, so a code added there appears in the help without a change
// here.
std::string ExitStatusHelp() {
    std::string help = "Exit status:\n";
    for (const ExitCodeMeaning& exit : kExitCodeMeanings)
        help += Format("  %-3d  %s\n", static_cast<int>(exit.code), exit.meaning);
    return help;
}

// "Usage: kesto-cli run --port P [--rate R] ...", wrapped under the command's name.
std::string UsageLines(const CommandEntry& entry) {
    constexpr std::size_t kWidth = 80;
    std::vector<std::string> words;
    for (const OptionEntry& option : kOptions) {
        if (!(option.commands & entry.bit))
            continue;
        const std::string_view name = option.name;
        // The options that Finish insists on are shown without brackets, so the two places have to
        // agree. Report's --test and --asset both stay in brackets, because just one of them is
        // given.
        const bool required = name == "--port" || (entry.bit == kReportBit && name == "--out") ||
                              (entry.bit == kBaselineBit && name == "--test");
        std::string word = required ? "" : "[";
        word += option.name;
        if (option.value) {
            word += ' ';
            word += option.value;
        }
        if (!required)
            word += ']';
        // The options given more than once.
        if (std::string_view(option.name) == "--set" ||
            std::string_view(option.name) == "--voltage")
            word += "...";
        words.push_back(word);
    }
    // The operand comes last and is a single word for the wrapping, so a form like `list | show
    // NAME|FILE | run NAME|FILE` is not broken across lines.
    if (entry.operand)
        words.emplace_back(entry.operand);
    std::string lines = std::string("Usage: kesto-cli ") + entry.name;
    // Continuation lines are indented to the end of the command's name. For run, \"Usage:
    // kesto-cli run\" is 20 characters, so words on later lines begin after 20 blanks and the
    // separating one.
    const std::size_t indent = lines.size();
    std::size_t column = indent;
    for (const std::string& word : words) {
        // The 1 is the blank before the word. At column 70 a word of 9 ends exactly at 80 and
        // stays; a word of 10 moves to the next line.
        if (column + 1 + word.size() > kWidth) {
            lines += '\n';
            lines.append(indent, ' ');
            column = indent;
        }
        lines += ' ';
        lines += word;
        // Keeps the column in step with the text just added: from 20, `--port P` with its blank
        // leads to 29.
        column += 1 + word.size();
    }
    return lines + "\n";
}

std::string CommandHelp(const CommandEntry& entry) {
    std::string help = UsageLines(entry) + entry.description + "\nOptions:\n";
    // The rows are collected before anything is written, because the width of the first column
    // depends on the longest of them. The texts are kept as pointers, which is fine as they are
    // literals.
    std::vector<std::pair<std::string, const char*>> rows;
    // The same bit test as in OptionNamed, so the help lists the rows that the parser accepts for
    // this command.
    for (const OptionEntry& option : kOptions)
        if (option.commands & entry.bit)
            rows.emplace_back(option.value ? std::string(option.name) + " " + option.value
                                           : std::string(option.name),
                              option.help);
    // These two are not in kOptions, as Parse handles them before any lookup, so they are added by
    // hand.
    rows.emplace_back("--help", "show this help and exit");
    rows.emplace_back("--version", "show the version and exit");
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    // The star in the format takes the width from an int argument, hence the cast from size_t.
    for (const auto& [name, text] : rows)
        help += Format("  %-*s  %s\n", static_cast<int>(width), name.c_str(), text);
    // Only run has --set and the options that take a D, so the other commands' help leaves this
    // part out.
    if (entry.bit & kRunBit) {
        help += "\nKeys of --set (the window's settings; choices in either case):\n";
        help += SettingKeysHelp();
        help += "\nD is whole seconds, or a whole number with s, m or h: 90s, 10m, 1h.\n";
    }
    return help + "\n" + ExitStatusHelp();
}

std::string ProgramHelp() {
    std::string help = "Usage: kesto-cli COMMAND [OPTION]...\n"
                       "Drives an insulation-resistance tester on a serial line, without a "
                       "window.\n\nCommands:\n";
    // Shows just the one-line summaries; the long descriptions appear in each command's own help.
    for (const CommandEntry& entry : kCommands)
        help += Format("  %-8s  %s\n", entry.name, entry.summary);
    help += "\nOptions:\n"
            "  --help     show this help, or with a command that command's, and exit\n"
            "  --version  show the version and exit\n"
            "\n'kesto-cli COMMAND --help' shows a command's options.\n\n";
    return help + ExitStatusHelp();
}

} // namespace

// The first element must be the command, so the caller leaves out the program's name. The
// temporary Parser lives until Parse has returned its result by value.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    return Parser(arguments).Parse();
}

// Takes one number with at most one unit: `10m` is 600, `90` and `90s` are both 90. `h` alone
// leaves no digits, and `1h30m` leaves `1h30` after the suffix is cut, so both give nothing. Zero
// is returned as 0; the limits are the caller's to check.
std::optional<std::int64_t> ParseDuration(std::string_view text) {
    std::int64_t unit = 1;
    // back() on an empty text would be undefined; an empty text goes straight to WholeNumber,
    // which refuses it.
    if (!text.empty()) {
        switch (text.back()) {
        case 's':
            text.remove_suffix(1);
            break;
        case 'm':
            unit = 60;
            text.remove_suffix(1);
            break;
        case 'h':
            unit = 3600;
            text.remove_suffix(1);
            break;
        default:
            break;
        }
    }
    const std::optional<std::int64_t> count = WholeNumber(text);
    if (!count)
        return std::nullopt;
    // Cannot overflow, since the count has at most nine digits and the unit is at most 3600.
    return *count * unit;
}

// The view points to a literal, so it stays valid for the whole run of the program. A command
// without a row gives an empty name.
std::string_view CommandName(Command command) {
    const CommandEntry* entry = EntryOf(command);
    return entry ? entry->name : "";
}

// A command without a row gets the program's general help.
std::string HelpText(Command command) {
    const CommandEntry* entry = EntryOf(command);
    return entry ? CommandHelp(*entry) : ProgramHelp();
}

std::string VersionText() {
    // The literals are joined by the compiler, so KESTO_VERSION must be defined as a quoted
    // string.
    return "kesto-cli " KESTO_VERSION "\n";
}
