/*
 * Checks how command lines become a ParsedOptions, what the help texts say, and how durations are
 * read; no command is run. Most tests write the arguments as one line, which Parse splits and
 * hands to ParseOptions, then look at the error first and the filled options after it. Larger sets
 * of lines sit in constant tables that drive parameterized suites: lines with help or version,
 * lines that must be refused, and duration texts. The limits are checked from both sides, with the
 * last accepted values in plain tests and the first refused ones mostly in the table of usage
 * errors.
 */
#include "cli/Options.h"
#include "cli/ExitCodes.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// Splits at whitespace only and knows no quoting, so an argument that holds a space, or is empty,
// cannot be written this way. Tests that need one pass a list to ParseOptions directly.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    // The extraction skips runs of blanks and fails at the end of the text, which ends the loop.
    // An empty line therefore gives an empty vector, the same as a program started without
    // arguments.
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

ParsedOptions Parse(const std::string& line) {
    return ParseOptions(Words(line));
}

// ---------------------------------------------------------------- what goes into the struct

TEST(Options, PortsTakesJson) {
    const ParsedOptions parsed = Parse("ports --json");
    // A non-empty error stops the test here, since the options of a refused line say nothing about
    // the fields checked below. The same guard opens most of the tests that follow.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.command, Command::Ports);
    EXPECT_TRUE(parsed.options.json);
    EXPECT_FALSE(Parse("ports").options.json);
}

TEST(Options, IdentifyTakesPortRateAndJson) {
    const ParsedOptions parsed = Parse("identify --port /dev/ttyUSB0 --rate 19200 --json");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.command, Command::Identify);
    EXPECT_EQ(parsed.options.port, "/dev/ttyUSB0");
    EXPECT_EQ(parsed.options.rate, 19200u);
    EXPECT_TRUE(parsed.options.json);
}

// With no --rate the field holds 9600 rather than zero or an absent value, so a caller can use it
// without asking whether it was given.
TEST(Options, TheRateIsTheWindowsFirstUnlessGiven) {
    EXPECT_EQ(Parse("identify --port P").options.rate, 9600u);
}

// The two lines differ in form on purpose of coverage: the file stands after the options in one
// and before them in the other, and the port's value follows a space in one and an equals sign in
// the other. Both orders and both spellings must give the same fields.
TEST(Options, BackupAndRestoreTakeTheirFile) {
    const ParsedOptions backup = Parse("backup --port /tmp/ttyKESTO0 settings.txt");
    ASSERT_EQ(backup.error, "");
    EXPECT_EQ(backup.options.command, Command::Backup);
    EXPECT_EQ(backup.options.file, "settings.txt");
    const ParsedOptions restore = Parse("restore saved.txt --port=/dev/ttyS0");
    ASSERT_EQ(restore.error, "");
    EXPECT_EQ(restore.options.command, Command::Restore);
    EXPECT_EQ(restore.options.port, "/dev/ttyS0");
    EXPECT_EQ(restore.options.file, "saved.txt");
}

// Past a bare double dash every argument is an operand, whatever it begins with. Without the dash
// pair this name would be read as an option, as --verbose is in the table of usage errors.
TEST(Options, AFileNamedLikeAnOptionFollowsDoubleDash) {
    const ParsedOptions parsed = Parse("backup --port P -- --odd-name");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.file, "--odd-name");
}

// One line carries the options of a run together, so that one overwriting another's field would
// show. The --json flag and --format jsonl are separate: each must set its own field.
TEST(Options, RunTakesAllItsOptions) {
    const ParsedOptions parsed =
        Parse("run --port /dev/ttyUSB1 --rate 38400 --restore saved.txt --set voltage=250 "
              "--set upper=50 --interval 5 --duration 10m --reconnect-for 2m --out run.jsonl "
              "--format jsonl --json");
    ASSERT_EQ(parsed.error, "");
    const Options& options = parsed.options;
    EXPECT_EQ(options.command, Command::Run);
    EXPECT_EQ(options.port, "/dev/ttyUSB1");
    EXPECT_EQ(options.rate, 38400u);
    EXPECT_EQ(options.restoreFile, "saved.txt");
    // A repeated --set adds to the list in the order of the line. The size is asserted before the
    // elements are read, because indexing a shorter vector would be undefined.
    ASSERT_EQ(options.settings.size(), 2u);
    EXPECT_EQ(options.settings[0].key, "voltage");
    // The setting is already turned into the full command text, with its line ending, while the
    // options are parsed. A choice such as 250 goes in as written.
    EXPECT_EQ(options.settings[0].command, ":VOLTAGE 250\r\n");
    EXPECT_EQ(options.settings[1].key, "upper");
    // A limit is rewritten as a number with three decimals and a fixed exponent: 50 becomes
    // 50.000E+06, which is 50 million, matching the MΩ in which the help gives the range.
    EXPECT_EQ(options.settings[1].command, ":UPPER 50.000E+06\r\n");
    EXPECT_EQ(options.interval, 5);
    // Times are stored in seconds whatever unit was typed: 10m is 10 * 60 = 600, and 2m below is
    // 120.
    EXPECT_EQ(options.durationSeconds, 600);
    EXPECT_EQ(options.reconnectSeconds, 120);
    EXPECT_EQ(options.out, "run.jsonl");
    EXPECT_EQ(options.format, RecordFormat::JsonLines);
    EXPECT_TRUE(options.json);
}

TEST(Options, RunAndImportTakeTheTestRecord) {
    // Passed as a list because several values hold spaces, which Words would split into separate
    // arguments. The quotes in the asset's name and the non-ASCII description must come through
    // unchanged.
    const ParsedOptions parsed = ParseOptions({"run",
                                               "--port",
                                               "P",
                                               "--asset",
                                               "M-101 'pump'",
                                               "--description",
                                               "泵电机",
                                               "--location",
                                               "Hall 2",
                                               "--kind",
                                               "rotating-machine",
                                               "--kv",
                                               "6.6",
                                               "--class",
                                               "F",
                                               "--winding",
                                               "form-wound",
                                               "--purpose",
                                               "after-repair",
                                               "--operator",
                                               "A. Ng",
                                               "--ambient",
                                               "21.5",
                                               "--temperature",
                                               "-3",
                                               "--humidity",
                                               "55",
                                               "--calibration-due",
                                               "2027-02-28",
                                               "--notes",
                                               "after rewind",
                                               "--database",
                                               "postgresql://lab@db/history"});
    ASSERT_EQ(parsed.error, "");
    const TestRecord& record = parsed.options.record;
    EXPECT_EQ(record.asset.id, "M-101 'pump'");
    EXPECT_EQ(record.asset.description, "泵电机");
    EXPECT_EQ(record.asset.location, "Hall 2");
    EXPECT_EQ(record.asset.kind, AssetKind::RotatingMachine);
    // Exact comparison of doubles works here because the text 6.6 and the literal 6.6 both round
    // to the same nearest double; no arithmetic is done on the value in between.
    EXPECT_EQ(record.asset.ratedKv, 6.6);
    EXPECT_EQ(record.asset.insulationClass, InsulationClass::F);
    EXPECT_EQ(record.asset.winding, WindingType::FormWoundAc);
    EXPECT_EQ(record.conditions.purpose, TestPurpose::AfterRepair);
    EXPECT_EQ(record.conditions.operatorName, "A. Ng");
    EXPECT_EQ(record.conditions.ambientC, 21.5);
    // The value -3 begins with a dash and is still taken as the value of --temperature. Only
    // something like --json after an option that needs a value counts as the value missing.
    EXPECT_EQ(record.conditions.insulationC, -3.0);
    EXPECT_EQ(record.conditions.humidityPercent, 55.0);
    EXPECT_EQ(record.conditions.calibrationDue, "2027-02-28");
    EXPECT_EQ(record.conditions.notes, "after rewind");
    EXPECT_EQ(parsed.options.database, "postgresql://lab@db/history");

    // Not given: no number at all, rather than zero.
    const ParsedOptions bare = Parse("run --port P --asset M1");
    ASSERT_EQ(bare.error, "");
    EXPECT_FALSE(bare.options.record.conditions.insulationC);
    EXPECT_FALSE(bare.options.record.asset.ratedKv);
    EXPECT_FALSE(bare.options.database);

    // The two planning fields show their absence differently: the interval holds no value, while
    // the procedure is an empty string.
    EXPECT_FALSE(bare.options.record.asset.testIntervalMonths);
    EXPECT_EQ(bare.options.record.asset.procedure, "");
    const ParsedOptions planned =
        Parse("run --port P --asset M1 --test-interval-months 12 --asset-procedure motor-phases");
    ASSERT_EQ(planned.error, "");
    EXPECT_EQ(planned.options.record.asset.testIntervalMonths, 12);
    EXPECT_EQ(planned.options.record.asset.procedure, "motor-phases");

    // An import needs no port and takes several files. They land in operands, in the order of the
    // line, and not in the single file field that backup and restore use.
    const ParsedOptions import = Parse("import --asset M1 --kind cable a.csv b.csv");
    ASSERT_EQ(import.error, "");
    EXPECT_EQ(import.options.operands, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(import.options.record.asset.kind, AssetKind::Cable);
}

// A test record's option gives its field, and only the options given do: the history keeps
// what it holds of the others. Given empty, it clears the field.
TEST(Options, EachRecordOptionGivesItsFieldAndAnEmptyOneClearsIt) {
    struct Case {
        const char* what;
        const char* line;
        // The whole set of fields the line is expected to mark as given. It is compared for
        // equality, so a field marked without its option fails the row just as a missing one does.
        RecordFields given;
        // Looks at the value itself, which the set cannot show: a cleared field and a filled one
        // are both marked as given.
        std::function<bool(const TestRecord&)> holds;
    };
    // In the first row the set stays empty although --asset is there, because the asset names
    // whose record it is and is not one of the fields being changed. The rows ending in an equals
    // sign give an empty value, which marks the field and leaves it empty.
    const Case cases[] = {
        {"the asset alone gives nothing",
         "run --port P --asset M1",
         {},
         [](const TestRecord& r) { return r.asset.id == "M1"; }},
        {"description",
         "run --port P --asset M1 --description Pump",
         {RecordField::Description},
         [](const TestRecord& r) { return r.asset.description == "Pump"; }},
        {"description empty",
         "run --port P --asset M1 --description=",
         {RecordField::Description},
         [](const TestRecord& r) { return r.asset.description.empty(); }},
        {"location empty",
         "import --asset M1 --location= j.csv",
         {RecordField::Location},
         [](const TestRecord& r) { return r.asset.location.empty(); }},
        {"kind",
         "import --asset M1 --kind cable j.csv",
         {RecordField::Kind},
         [](const TestRecord& r) { return r.asset.kind == AssetKind::Cable; }},
        {"rating",
         "run --port P --asset M1 --kv 0.4",
         {RecordField::RatedKv},
         [](const TestRecord& r) { return r.asset.ratedKv == 0.4; }},
        {"rating empty",
         "run --port P --asset M1 --kv=",
         {RecordField::RatedKv},
         [](const TestRecord& r) { return !r.asset.ratedKv; }},
        {"class empty",
         "run --port P --asset M1 --class=",
         {RecordField::InsulationClass},
         [](const TestRecord& r) { return !r.asset.insulationClass; }},
        {"winding empty",
         "run --port P --asset M1 --winding=",
         {RecordField::Winding},
         [](const TestRecord& r) { return !r.asset.winding; }},
        {"test interval empty",
         "run --port P --asset M1 --test-interval-months=",
         {RecordField::TestInterval},
         [](const TestRecord& r) { return !r.asset.testIntervalMonths; }},
        {"procedure empty",
         "import --asset M1 --asset-procedure= j.csv",
         {RecordField::Procedure},
         [](const TestRecord& r) { return r.asset.procedure.empty(); }},
        {"temperature",
         "run --port P --asset M1 --temperature 25",
         {RecordField::Insulation},
         [](const TestRecord& r) { return r.conditions.insulationC == 25.0; }},
        {"calibration date empty",
         "run --port P --asset M1 --calibration-due=",
         {RecordField::CalibrationDue},
         [](const TestRecord& r) { return r.conditions.calibrationDue.empty(); }},
        {"several",
         "run --port P --asset M1 --class F --humidity= --notes=dry",
         {RecordField::InsulationClass, RecordField::Humidity, RecordField::Notes},
         [](const TestRecord& r) {
             // The cleared humidity stands between two filled fields, so the row also shows that
             // an empty value does not swallow the option after it.
             return r.asset.insulationClass == InsulationClass::F &&
                    !r.conditions.humidityPercent && r.conditions.notes == "dry";
         }},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure below, since the line numbers are the same for all
        // rows. A failed ASSERT_EQ leaves the whole test, so the rows after it are not tried.
        SCOPED_TRACE(c.what);
        const ParsedOptions parsed = Parse(c.line);
        ASSERT_EQ(parsed.error, "");
        EXPECT_TRUE(parsed.options.record.given == c.given);
        EXPECT_TRUE(c.holds(parsed.options.record));
    }
    // An empty value is one given: the next argument is not taken for it.
    const ParsedOptions spaced =
        ParseOptions({"run", "--port", "P", "--asset", "M1", "--kv", "", "--description", ""});
    // If the empty string after --kv were skipped, --description would be looked at as its value,
    // and the line would be refused or would mark the wrong fields. Both fields must be marked,
    // and no others.
    ASSERT_EQ(spaced.error, "");
    EXPECT_TRUE(spaced.options.record.given ==
                (RecordFields{RecordField::RatedKv, RecordField::Description}));
}

// The asset reaches the options in two ways: history takes it as an operand, while report takes it
// from --asset into reportAsset. A report names either a test or an asset, so testId must stay
// without a value when the asset is given.
TEST(Options, HistoryReportAndBaselineTakeWhatTheyShow) {
    const ParsedOptions history = Parse("history M-101 --json");
    ASSERT_EQ(history.error, "");
    EXPECT_EQ(history.options.operands, std::vector<std::string>{"M-101"});
    EXPECT_TRUE(history.options.json);
    const ParsedOptions test = Parse("report --test 12 --out r.pdf");
    ASSERT_EQ(test.error, "");
    EXPECT_EQ(test.options.testId, 12);
    EXPECT_EQ(test.options.out, "r.pdf");
    const ParsedOptions asset = Parse("report --asset M-101 --out r.pdf --database h.sqlite");
    ASSERT_EQ(asset.error, "");
    EXPECT_EQ(asset.options.reportAsset, "M-101");
    EXPECT_FALSE(asset.options.testId);
    EXPECT_EQ(asset.options.database, "h.sqlite");
    const ParsedOptions baseline = Parse("baseline --test 4");
    ASSERT_EQ(baseline.error, "");
    EXPECT_EQ(baseline.options.command, Command::Baseline);
    EXPECT_EQ(baseline.options.testId, 4);
}

// The span is 30 days when not given, and both ends of its range, 0 and 3650, are accepted. Zero
// must stay a real value and not fall back to the default. The neighbours -1 and 3651 are refused
// in the usage table.
TEST(Options, DueTakesItsSpanJsonAndDatabase) {
    const ParsedOptions plain = Parse("due");
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.command, Command::Due);
    EXPECT_EQ(plain.options.withinDays, 30);
    EXPECT_FALSE(plain.options.json);
    const ParsedOptions given = Parse("due --within 0 --json --database h.sqlite");
    ASSERT_EQ(given.error, "");
    EXPECT_EQ(given.options.withinDays, 0);
    EXPECT_TRUE(given.options.json);
    EXPECT_EQ(given.options.database, "h.sqlite");
    EXPECT_EQ(Parse("due --within 3650").options.withinDays, 3650);
}

// A caller must be able to tell a time that was not given from one that was, so duration and
// reconnect time hold no value here instead of zero. The interval and the format do have defaults,
// 1 and CSV.
TEST(Options, RunDefaults) {
    const ParsedOptions parsed = Parse("run --port P");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.interval, 1);
    EXPECT_FALSE(parsed.options.durationSeconds);
    EXPECT_FALSE(parsed.options.reconnectSeconds);
    EXPECT_EQ(parsed.options.format, RecordFormat::Csv);
    EXPECT_EQ(parsed.options.out, "");
    EXPECT_TRUE(parsed.options.settings.empty());
    EXPECT_FALSE(parsed.options.json);
}

// Both ends belong to the range; 0 and 10000, one step outside, are among the usage errors.
TEST(Options, TheIntervalBoxsEndsAreTaken) {
    EXPECT_EQ(Parse("run --port P --interval 1").options.interval, 1);
    EXPECT_EQ(Parse("run --port P --interval=9999").options.interval, 9999);
}

// A single dash is a value and not an option, and it is stored as it stands, which keeps it apart
// from the empty string of a line without --out.
TEST(Options, StandardOutputMayBeNamedByADash) {
    const ParsedOptions parsed = Parse("run --port P --out -");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.out, "-");
}

// ---------------------------------------------------------------- help and version

struct HelpCase {
    const char* line;
    bool help;
    bool version;
    // The command recognised on the line, or None when there is none or the word is unknown. It is
    // kept beside the help flag so that the help of that command can be chosen.
    Command command;
};

// GoogleTest finds this function through the namespace of its argument and uses it to show the
// parameter. Without it a failure would show the struct as raw bytes, so it has to stay in the
// same namespace as the type.
void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

// Several of these lines would be refused without the flag: run and identify lack their port, and
// one word is no command at all. The mistake may stand before or after the flag.
const HelpCase kHelpCases[] = {
    {"--help", true, false, Command::None},
    {"-h", true, false, Command::None},
    {"--version", false, true, Command::None},
    {"run --help", true, false, Command::Run},
    {"identify --version", false, true, Command::Identify},
    // Help wins over anything wrong in the rest of the line.
    {"run --set colour=red --help", true, false, Command::Run},
    {"backup --help --no-such-option", true, false, Command::Backup},
    {"nonsense --help", true, false, Command::None},
};

class HelpAndVersion : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpAndVersion, AreTakenWhateverElseIsGiven) {
    const HelpCase& c = GetParam();
    const ParsedOptions parsed = Parse(c.line);
    EXPECT_EQ(parsed.options.help, c.help);
    EXPECT_EQ(parsed.options.version, c.version);
    EXPECT_EQ(parsed.options.command, c.command);
    // No error may be reported next to help or version, even where the rest of the line is wrong.
    EXPECT_EQ(parsed.error, "");
}

// No name function is given, so the cases are numbered from 0 in the order of the table. Inserting
// a row shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Lines, HelpAndVersion, ::testing::ValuesIn(kHelpCases));

// The double dash wins over the rule that help is taken wherever it stands: behind it the same
// text is only an operand.
TEST(Options, HelpAfterDoubleDashIsAFileName) {
    const ParsedOptions parsed = Parse("backup --port P -- --help");
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(parsed.options.file, "--help");
}

// Looks for parts of the text instead of comparing it whole, so wording and layout may change. The
// searches that must find nothing matter as much: an option listed under a command that refuses it
// would mislead.
TEST(Options, EachCommandsHelpNamesItsOptionsOnly) {
    const std::string ports = HelpText(Command::Ports);
    EXPECT_NE(ports.find("Usage: kesto-cli ports [--json]"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("--port"), std::string::npos);
    const std::string backup = HelpText(Command::Backup);
    EXPECT_NE(backup.find("Usage: kesto-cli backup --port P [--rate R] FILE"), std::string::npos)
        << backup;
    EXPECT_EQ(backup.find("--json"), std::string::npos);
    const std::string baseline = HelpText(Command::Baseline);
    EXPECT_NE(baseline.find("Usage: kesto-cli baseline [--database URI] --test ID"),
              std::string::npos)
        << baseline;
    const std::string run = HelpText(Command::Run);
    for (const char* option :
         {"--port P", "--rate R", "--restore FILE", "--set KEY=VALUE", "--interval S",
          "--duration D", "--reconnect-for D", "--out FILE", "--format csv|jsonl", "--json"})
        EXPECT_NE(run.find(option), std::string::npos) << option;
    // The space after a key makes the match end where the key ends, so a longer word that merely
    // begins with it does not count.
    for (const char* key : {"voltage ", "dar-pi-irt ", "short-time ", "0 to 100000 MΩ"})
        EXPECT_NE(run.find(key), std::string::npos) << key;
}

// The "Exit status:" lines of a help text: code and meaning.
std::vector<std::pair<int, std::string>> ExitStatusLines(const std::string& help) {
    std::vector<std::pair<int, std::string>> lines;
    // The newline in front makes the heading match only as a line of its own. Without such a
    // heading the result is empty, which fails the comparison in the test below.
    const std::size_t start = help.find("\nExit status:\n");
    if (start == std::string::npos)
        return lines;
    // The searched text is 14 characters long: a newline, the 12 of the heading and another
    // newline. Changing the heading means changing this number too, or the first line read would
    // be cut or empty.
    std::istringstream rest(help.substr(start + 14));
    // The list ends at the first empty line or at the end of the text, so whatever follows the
    // codes is not read as one of them.
    for (std::string line; std::getline(rest, line) && !line.empty();) {
        std::istringstream words(line);
        int code = -1;
        std::string meaning;
        // Skipping the blanks after the number drops the column padding, so the meaning compares
        // equal however the list is aligned. The rest of the line, spaces included, is the
        // meaning.
        words >> code >> std::ws;
        std::getline(words, meaning);
        lines.emplace_back(code, meaning);
    }
    return lines;
}

// The expected list is built from kExitCodeMeanings, and the vectors must agree in order, number
// and wording. Each printed line makes one pair, so a meaning wrapped onto a second line would
// fail. None stands for the general help, without a command.
TEST(Options, EveryHelpListsTheExitCodes) {
    std::vector<std::pair<int, std::string>> expected;
    for (const ExitCodeMeaning& exit : kExitCodeMeanings)
        expected.emplace_back(exit.code, exit.meaning);
    for (const Command command :
         {Command::None, Command::Ports, Command::Identify, Command::Stop, Command::Backup,
          Command::Restore, Command::Run, Command::Import, Command::History, Command::Report,
          Command::Baseline, Command::Due})
        EXPECT_EQ(ExitStatusLines(HelpText(command)), expected)
            << "the help of " << CommandName(command);
}

// The numbers are written out here instead of being taken from the constants, so that renumbering
// one fails a test: scripts compare against these values.
TEST(Options, ExitCodesAreThoseScriptsKnow) {
    EXPECT_EQ(kExitDone, 0);
    EXPECT_EQ(kExitUsage, 2);
    EXPECT_EQ(kExitPort, 3);
    EXPECT_EQ(kExitNoInstrument, 4);
    EXPECT_EQ(kExitLineLost, 5);
    EXPECT_EQ(kExitFileRefused, 6);
    EXPECT_EQ(kExitNoHistory, 7);
    EXPECT_EQ(kExitNotFound, 8);
    EXPECT_EQ(kExitStopUnconfirmed, 10);
    // Ends by signal follow the shell's convention of 128 plus the signal's number; SIGINT is 2,
    // for example, which gives 130.
    EXPECT_EQ(kExitHungUp, 128 + SIGHUP);
    EXPECT_EQ(kExitInterrupted, 128 + SIGINT);
    EXPECT_EQ(kExitBrokenPipe, 128 + SIGPIPE);
    EXPECT_EQ(kExitTerminated, 128 + SIGTERM);
}

// ---------------------------------------------------------------- usage errors

struct UsageCase {
    // Becomes part of the test's name through the function given at the instantiation below, so it
    // must be unique and made of letters and digits only.
    const char* name;
    const char* line;
    const char* says; // a part of the one-line message
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// A reconnect time of 600h is 2,160,000,000 milliseconds, above the int limit of 2,147,483,647,
// while 500h is 1,800,000,000 and fits. The date 2027-02-30 has the right shape but names no real
// day, so shape alone is not enough. In the last rows the string is split after its hex escape
// because a following 2 or E is itself a hex digit and would be read into the escape.
const UsageCase kUsageCases[] = {
    {"NoCommand", "", "no command"},
    {"UnknownCommand", "measure --port P", "unknown command 'measure'"},
    {"OptionBeforeTheCommand", "--json ports", "--json comes after a command"},
    {"UnknownOption", "ports --verbose", "unknown option --verbose"},
    {"OptionOfAnotherCommand", "ports --port P", "--port does not apply to ports"},
    {"JsonIsNotForBackup", "backup --port P --json f", "--json does not apply to backup"},
    {"PortMissing", "identify", "identify needs --port P"},
    {"PortMissingForRun", "run --interval 5", "run needs --port P"},
    {"PortWithoutValue", "identify --port", "--port needs a value"},
    {"PortFollowedByAnOption", "identify --port --json", "--port needs a value"},
    {"PortEmpty", "identify --port=", "--port needs a value"},
    {"PortTwice", "identify --port A --port B", "--port is given twice"},
    {"FlagWithValue", "ports --json=yes", "--json takes no value"},
    {"BackupWithoutFile", "backup --port P", "backup needs a FILE"},
    {"RestoreWithTwoFiles", "restore --port P a b", "takes one FILE, not also 'b'"},
    {"OperandOfPorts", "ports extra", "ports takes no operand, not 'extra'"},
    {"RateWord", "identify --port P --rate fast", "--rate takes a whole number"},
    {"RateZero", "identify --port P --rate 0", "--rate takes a whole number"},
    {"RateNegative", "identify --port P --rate -9600", "--rate takes a whole number"},
    {"IntervalZero", "run --port P --interval 0", "--interval takes whole seconds from 1 to 9999"},
    {"IntervalAboveTheBox", "run --port P --interval 10000", "from 1 to 9999"},
    {"IntervalFraction", "run --port P --interval 1.5", "from 1 to 9999, not '1.5'"},
    {"DurationZero", "run --port P --duration 0s", "--duration takes a time from 1s to 50000h"},
    // Beyond what the run's tick count holds.
    {"DurationBeyondItsCounter", "run --port P --duration 50001h", "--duration takes a time"},
    // Beyond what a timer of int milliseconds holds: once taken as waiting for ever.
    {"ReconnectBeyondItsTimer", "run --port P --reconnect-for 600h",
     "--reconnect-for takes a time from 1s to 500h"},
    {"DurationUnknownUnit", "run --port P --duration 5d", "--duration takes a time"},
    {"DurationWord", "run --port P --duration long", "not 'long'"},
    {"ReconnectZero", "run --port P --reconnect-for 0", "--reconnect-for takes a time"},
    {"ReconnectNotForIdentify", "identify --port P --reconnect-for 1m",
     "--reconnect-for does not apply to identify"},
    {"FormatUnknown", "run --port P --format xml", "--format takes csv or jsonl, not 'xml'"},
    {"SetUnknownKey", "run --port P --set colour=red", "unknown key 'colour'"},
    {"SetBadChoice", "run --port P --set voltage=600", "'600' is not one of"},
    {"SetOverRange", "run --port P --set short-time=2", "out of range"},
    {"SetNotANumber", "run --port P --set upper=12abc", "not a number"},
    {"SetKeyTwice", "run --port P --set voltage=25 --set voltage=50",
     "--set voltage is given twice"},
    {"SetNotForIdentify", "identify --port P --set voltage=25", "--set does not apply to identify"},
    {"KindUnknown", "run --port P --asset M1 --kind motor", "--kind takes one of rotating-machine"},
    {"ClassLowerCase", "run --port P --asset M1 --class f", "--class takes one of A, B, F, H"},
    {"WindingUnknown", "run --port P --winding old", "--winding takes one of pre-1970"},
    {"PurposeUnknown", "import --purpose audit j.csv", "--purpose takes one of commissioning"},
    {"KvNegative", "run --port P --kv -1", "--kv takes a number from 0 to 1000"},
    {"KvComma", "run --port P --kv 6,6", "not '6,6'"},
    {"HumidityAbove", "run --port P --humidity 101", "--humidity takes a number from 0 to 100"},
    {"TemperatureWord", "run --port P --temperature warm", "--temperature takes a number"},
    {"TemperatureNan", "run --port P --temperature nan", "--temperature takes a number"},
    {"CalibrationNoDate", "run --port P --calibration-due 2027-02-30", "as YYYY-MM-DD"},
    {"CalibrationShape", "run --port P --calibration-due 1/2/2027", "as YYYY-MM-DD"},
    // A field that always has a value cannot be cleared; a test is stored under an asset.
    {"KindEmpty", "run --port P --asset M1 --kind=", "--kind takes one of rotating-machine"},
    {"PurposeEmpty", "import --purpose= j.csv", "--purpose takes one of commissioning"},
    {"AssetEmpty", "run --port P --asset=", "--asset needs a value"},
    {"RecordNotForIdentify", "identify --port P --asset M1", "--asset does not apply to identify"},
    {"ImportWithoutFile", "import --asset M1", "import needs a FILE..."},
    {"HistoryWithoutAsset", "history --json", "history needs an ASSET"},
    {"HistoryTwoAssets", "history M1 M2", "takes one ASSET, not also 'M2'"},
    {"ReportNeitherTestNorAsset", "report --out r.pdf", "either --test ID or --asset ASSET"},
    {"ReportBoth", "report --test 3 --asset M1 --out r.pdf", "either --test ID or --asset"},
    {"ReportWithoutOut", "report --test 3", "report needs --out FILE"},
    {"ReportTestZero", "report --test 0 --out r.pdf", "--test takes a test's number"},
    {"BaselineWithoutTest", "baseline --database h.sqlite", "baseline needs --test ID"},
    {"BaselineOfAnAsset", "baseline --test 2 --asset M1", "--asset does not apply to baseline"},
    {"BaselineTestWord", "baseline --test first", "--test takes a test's number"},
    {"IntervalMonthsZero", "run --port P --asset M1 --test-interval-months 0",
     "--test-interval-months takes whole months from 1 to 120"},
    {"IntervalMonthsAboveTenYears", "import --test-interval-months 121 j.csv", "not '121'"},
    {"IntervalMonthsFraction", "import --test-interval-months 1.5 j.csv", "not '1.5'"},
    {"IntervalMonthsNotForDue", "due --test-interval-months 6",
     "--test-interval-months does not apply to due"},
    {"WithinNegative", "due --within -1", "--within takes whole days from 0 to 3650, not '-1'"},
    {"WithinAboveTenYears", "due --within 3651", "--within takes whole days from 0 to 3650"},
    {"WithinWord", "due --within soon", "not 'soon'"},
    {"WithinNotForHistory", "history M1 --within 5", "--within does not apply to history"},
    {"DueWithAnOperand", "due M1", "due takes no operand, not 'M1'"},
    {"VoltagePointWithAnEscape", "procedure run p --port P --voltage U\x1b[2J=500",
     "--voltage: the point before '=' holds a control character"},
    {"VoltagePointWithAC1Control",
     "procedure run p --port P --voltage U\xc2\x9b"
     "2J=500",
     "--voltage: the point before '=' holds a control character"},
    {"VoltagePointWithABidirectionalOverride",
     "procedure run p --port P --voltage U\xe2\x80\xae"
     "E-=500",
     "--voltage: the point before '=' holds a bidirectional override"},
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// The message is matched by a part of it, which leaves the rest of the wording free. It must stay
// on one line.
TEST_P(UsageError, IsOneLineNamingTheMistake) {
    const UsageCase& c = GetParam();
    const ParsedOptions parsed = Parse(c.line);
    // The line is printed on failure because an empty error has nothing to show by itself.
    ASSERT_NE(parsed.error, "") << c.line;
    EXPECT_NE(parsed.error.find(c.says), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    // A refused line must not also ask for help, or a caller could not tell which of the two to
    // act on.
    EXPECT_FALSE(parsed.options.help);
}

// The function names each case after its row, as in IsOneLineNamingTheMistake/PortTwice, so one
// can be picked with a filter and keeps its name when rows are added.
INSTANTIATE_TEST_SUITE_P(Lines, UsageError, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- durations

struct DurationCase {
    const char* text;
    // Holds no value where the text must be refused. That differs from zero, which is a duration
    // ParseDuration accepts.
    std::optional<std::int64_t> seconds;
};

// The quotes keep the empty text and the one with a space inside readable in a failure.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// A number without a unit counts as seconds. The limit is on the number and not on the result:
// 999999999h is taken and gives 3,599,999,996,400 seconds, which needs 64 bits, while 1000000000s
// is refused. Zero is accepted here, yet --duration 0s is an error, because the range belongs to
// the option and not to ParseDuration.
const DurationCase kDurationCases[] = {
    {"90s", 90},
    {"10m", 600},
    {"1h", 3600},
    {"90", 90},
    {"0", 0},
    {"0s", 0},
    {"24h", 86400},
    {"999999999h", 3599999996400},
    {"", std::nullopt},
    {"s", std::nullopt},
    {"1.5h", std::nullopt},
    {"-5s", std::nullopt},
    {"+5s", std::nullopt},
    {"5 s", std::nullopt},
    {"5S", std::nullopt},
    {"5ms", std::nullopt},
    {"1h30m", std::nullopt},
    {"1000000000s", std::nullopt},
};

class Duration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Duration, IsWholeSecondsMinutesOrHours) {
    // Both sides are optionals, so two refusals compare equal, and a refusal never equals a
    // duration of zero.
    EXPECT_EQ(ParseDuration(GetParam().text), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Texts, Duration, ::testing::ValuesIn(kDurationCases));

} // namespace

namespace {

// The other side of the two limits in the usage table: 50000h is 180,000,000 seconds and 500h is
// 1,800,000, and both must be stored without being cut. One hour more on the duration, 50001h, is
// refused there.
TEST(Options, TimeOptionsTakeTheLargestValueTheyCanHold) {
    const ParsedOptions parsed =
        ParseOptions({"run", "--port", "P", "--duration", "50000h", "--reconnect-for", "500h"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.durationSeconds, 50000LL * 3600);
    EXPECT_EQ(parsed.options.reconnectSeconds, 500LL * 3600);
}

} // namespace
