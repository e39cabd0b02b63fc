/*
 * Turns the command line into an Options value by way of one table, whose rows give an option's
 * name, whether it takes a value, and a function that stores and judges that value. ParseOptions
 * walks the arguments from left to right, finds each one's row and runs its function; the first
 * error ends the walk, and its message is returned in place of the options. Rules that concern two
 * options are checked after the walk, so the order on the command line does not matter for them.
 * The help text is separate from the table and has to be kept in step with it by hand.
 */
#include "sim/Options.h"

#include "sim/NumberText.h"
#include "sim/SerialLine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

namespace sim {

namespace {

// One row of the option table. The name views a string literal, so it outlives the table; the
// value passed to apply views argv, and each row that keeps it copies it into a std::string.
struct OptionEntry {
    std::string_view name;
    // Decides whether ParseOptions consumes the next argument too; when false, apply gets an empty
    // value and ignores it.
    bool takesValue;
    // False when the value is refused.
    std::function<bool(Options&, std::string_view value)> apply;
};

// These upper limits are inclusive: the rows refuse only what lies beyond them.
constexpr double kMostSpeed = 1000;
constexpr double kMostVolts = 1000;
constexpr double kMostTests = 100000;
// One day.
constexpr double kMostRunSeconds = 86400;
// One minute, shared by --step-clock and --slow.
constexpr int kMostDelayMillis = 60000;
// Shared by --hangup-after and --back-after, also one day.
constexpr double kMostHangUpSeconds = 86400;

// Identity fields must survive the trip: no separators, no blanks, nothing the reply filter drops.
bool IsIdentityField(std::string_view text) {
    constexpr std::size_t kLongest = 32;
    return !text.empty() && text.size() <= kLongest &&
           std::all_of(text.begin(), text.end(), [](char c) {
               // Comparing ranges directly keeps the answer independent of the locale, unlike
               // isalnum. "ST5520" passes, while "ST,5520" fails at the comma.
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
           });
}

// "500=2E9,1000=1.2E9": each voltage once, 1 to 1000 V, each resistance 1 kΩ to 1E15 Ω; empty
// when anything is wrong.
// KEY=OHMS pairs, each key from 1 to `mostKey` and given once; nothing when any is wrong.
std::vector<ResistanceAt> ParseResistances(std::string_view text, double mostKey) {
    // Both ends are allowed values.
    constexpr double kLeastOhms = 1e3, kMostOhms = 1e15;
    std::vector<ResistanceAt> pairs;
    // `more` says that another pair must follow, not that text is left. After "500=2E9," it is
    // still true, so a further pass sees an empty pair, finds no '=' and refuses the whole list.
    // An empty text skips the loop and returns the same empty list.
    for (bool more = !text.empty(); more;) {
        const std::size_t comma = text.find(',');
        // Without a comma the position is npos, and substr then takes all the rest as the last
        // pair.
        const std::string_view pair = text.substr(0, comma);
        more = comma != std::string_view::npos;
        // In "500=2E9,1000=1.2E9" the comma is at 7, so 8 characters go and "1000=1.2E9" remains.
        // `pair` views the characters of the argument itself and stays valid.
        text.remove_prefix(more ? comma + 1 : text.size());
        // Only the first '=' splits; a second one ends up in the resistance text, which
        // ParseNumber then refuses.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            return {};
        const std::optional<double> key = ParseNumber(pair.substr(0, equals));
        const std::optional<double> ohms = ParseNumber(pair.substr(equals + 1));
        // Keys are compared as numbers, not as text, so "500=2E9,5E2=1E9" counts as a repetition.
        // The test of `key` comes first because an unreadable key has no value to compare.
        const bool repeated = std::any_of(
            pairs.begin(), pairs.end(), [&](const auto& given) { return key && given.at == *key; });
        // The two tests for a missing number must stay in front, since the later ones dereference
        // both.
        if (!key || !ohms || *key < 1 || *key > mostKey || *ohms < kLeastOhms ||
            *ohms > kMostOhms || repeated)
            return {};
        pairs.push_back({*key, *ohms});
    }
    return pairs;
}

// Returns true so that a flag's row can set it and report success in one expression; a flag has no
// value that could be refused.
bool SetFlag(bool& flag) {
    flag = true;
    return true;
}

// The table is built on the first call and shared from then on, so iterators into it stay valid
// between calls.
const std::vector<OptionEntry>& OptionEntries() {
    static const std::vector<OptionEntry> entries{
        {"--help", false, [](Options& o, std::string_view) { return SetFlag(o.help); }},
        {"--link", true,
         [](Options& o, std::string_view v) {
             // Like the other rows, this one stores first and judges afterwards; a refused value
             // does no lasting harm because ParseOptions then discards the whole Options. When an
             // option is repeated, the last value stays.
             o.linkPath = v;
             return !v.empty();
         }},
        {"--device", true,
         [](Options& o, std::string_view v) {
             // An empty path has to be refused here, as an empty devicePath means that a
             // pseudo-terminal is wanted.
             o.devicePath = v;
             return !v.empty();
         }},
        {"--baud", true,
         [](Options& o, std::string_view v) {
             const std::optional<int> baud = ParseInteger(v);
             // The 0 only fills the field when the text is no integer; the return below refuses
             // that case.
             o.baud = baud.value_or(0);
             return baud && IsSupportedBaud(*baud);
         }},
        {"--log", true,
         [](Options& o, std::string_view v) {
             o.logPath = v;
             return !v.empty();
         }},
        {"--events", true,
         [](Options& o, std::string_view v) {
             o.eventsPath = v;
             return !v.empty();
         }},
        {"--speed", true,
         [](Options& o, std::string_view v) {
             const std::optional<double> speed = ParseNumber(v);
             o.config.speed = speed.value_or(0);
             // Zero is excluded, as simulated time would not advance at all.
             return speed && *speed > 0 && *speed <= kMostSpeed;
         }},
        {"--step-clock", true,
         [](Options& o, std::string_view v) {
             const std::optional<int> millis = ParseInteger(v);
             o.config.lineStep = Millis(millis.value_or(0));
             // At least 1, so that the clock moves on with every line.
             return millis && *millis >= 1 && *millis <= kMostDelayMillis;
         }},
        {"--resistance-by-voltage", true,
         [](Options& o, std::string_view v) {
             o.config.insulation.byVolts = ParseResistances(v, kMostVolts);
             // An empty list is how the parser reports an error, so it must not be taken for a
             // plan without entries.
             return !o.config.insulation.byVolts.empty();
         }},
        {"--resistance-by-test", true,
         [](Options& o, std::string_view v) {
             o.config.insulation.byTest = ParseResistances(v, kMostTests);
             // The parser lets fractions through as keys, but a test's number has to be whole:
             // "2=1E9" passes, "1.5=1E9" is refused here.
             return !o.config.insulation.byTest.empty() &&
                    std::all_of(o.config.insulation.byTest.begin(),
                                o.config.insulation.byTest.end(),
                                [](const ResistanceAt& r) { return r.at == std::floor(r.at); });
         }},
        {"--breakdown-after", true,
         [](Options& o, std::string_view v) {
             const std::optional<double> seconds = ParseNumber(v);
             o.config.insulation.breakdownAfterSeconds = seconds;
             return seconds && *seconds > 0 && *seconds <= kMostRunSeconds;
         }},
        {"--output-share", true,
         [](Options& o, std::string_view v) {
             const std::optional<double> share = ParseNumber(v);
             o.config.insulation.outputShare = share.value_or(0);
             // A share of 1 is the full set voltage, the same as not giving the option.
             return share && *share > 0 && *share <= 1;
         }},
        {"--stop-key-after", true,
         [](Options& o, std::string_view v) {
             const std::optional<double> seconds = ParseNumber(v);
             o.config.stopKeyAfterSeconds = seconds;
             return seconds && *seconds > 0 && *seconds <= kMostRunSeconds;
         }},
        {"--model", true,
         [](Options& o, std::string_view v) {
             o.config.identity.model = v;
             return IsIdentityField(v);
         }},
        {"--serial", true,
         [](Options& o, std::string_view v) {
             o.config.identity.serial = v;
             return IsIdentityField(v);
         }},
        {"--silent", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.silent); }},
        {"--wrong-identity", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.wrongIdentity); }},
        {"--split", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.split); }},
        {"--semicolon", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.semicolon); }},
        {"--no-lf", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.noLineFeed); }},
        {"--garbage", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.garbage); }},
        {"--data-out", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.dataOut); }},
        {"--slow", true,
         [](Options& o, std::string_view v) {
             const std::optional<int> millis = ParseInteger(v);
             o.config.faults.replyDelay = Millis(millis.value_or(0));
             // Zero is accepted here and means no delay; only together with --slow-in-tests is it
             // refused, after all options are read.
             return millis && *millis >= 0 && *millis <= kMostDelayMillis;
         }},
        {"--slow-in-tests", false,
         [](Options& o, std::string_view) { return SetFlag(o.config.faults.slowOnlyInTests); }},
        {"--hangup-after", true,
         [](Options& o, std::string_view v) {
             const std::optional<double> seconds = ParseNumber(v);
             o.config.faults.hangUpAfterSeconds = seconds;
             // Zero is allowed and puts the hang-up at the very start of a run.
             return seconds && *seconds >= 0 && *seconds <= kMostHangUpSeconds;
         }},
        {"--hangup-after-results", true,
         [](Options& o, std::string_view v) {
             const std::optional<int> results = ParseInteger(v);
             o.config.faults.hangUpAfterResults = results;
             // Counting starts at 1, and there is no upper limit but that of int.
             return results && *results >= 1;
         }},
        {"--back-after", true,
         [](Options& o, std::string_view v) {
             o.backAfterSeconds = ParseNumber(v);
             // The test for a value comes first because the two comparisons dereference it. Zero
             // lets the line come back without a wait.
             return o.backAfterSeconds && *o.backAfterSeconds >= 0 &&
                    *o.backAfterSeconds <= kMostHangUpSeconds;
         }},
    };
    return entries;
}

} // namespace

std::variant<Options, std::string> ParseOptions(int argc, const char* const* argv) {
    Options options;
    // Needed because linkPath has a default, so the path alone does not tell whether --link was
    // given; devicePath starts empty and needs no such flag.
    bool linkGiven = false;
    for (int n = 1; n < argc; ++n) {
        const std::string_view name = argv[n];
        const auto& entries = OptionEntries();
        // Names must match in full: neither an abbreviation nor the form "--baud=9600" is found.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const OptionEntry& s) { return s.name == name; });
        if (entry == entries.end())
            return "unknown option " + std::string(name);
        std::string_view value;
        if (entry->takesValue) {
            if (n + 1 >= argc)
                return std::string(name) + " needs a value";
            // Takes the next argument whatever it looks like, so in "--log --split" the log file
            // is named "--split". Moving n on keeps the loop from reading the value as an option.
            value = argv[++n];
        }
        if (!entry->apply(options, value))
            return "invalid value for " + std::string(name) + ": " + std::string(value);
        linkGiven = linkGiven || name == "--link";
    }
    if (linkGiven && !options.devicePath.empty())
        return "--link and --device exclude each other";
    const Faults& faults = options.config.faults;
    // Either kind of hang-up will do, and it may stand before or after --back-after.
    if (options.backAfterSeconds && !faults.hangUpAfterSeconds && !faults.hangUpAfterResults)
        return "--back-after needs --hangup-after or --hangup-after-results";
    // The delay is zero by default, so "--slow 0" is refused here just like a missing --slow.
    if (faults.slowOnlyInTests && faults.replyDelay == Millis(0))
        return "--slow-in-tests needs --slow";
    // --help is only a flag in the result: a wrong option beside it still yields an error message
    // instead.
    return options;
}

std::string HelpText() {
    // The raw string is returned exactly as it stands, line breaks included. Its limits and
    // defaults, such as 60000 or 9600, are plain text, so a change to the constants or to the
    // defaults in Options must be repeated here.
    return R"(Usage: kesto-sim [OPTION]...
Plays a TELKOR insulation-resistance tester on a serial line, so that Kesto can be run and tested
without the instrument.

By default it makes a pseudo-terminal in raw mode and a symbolic link to it, /tmp/ttyKESTO0, which
Kesto lists among its ports. The program on the other end may close and reopen the port at will.
It answers the instrument's commands (long and short forms, e.g. :VOLTAGE? and :VOLT?), keeps the
settings that set commands change (values it does not know are ignored), honours :HEADER ON/OFF,
and runs a test on :START: the delay (DTIMER, output off), the test at the set voltage reached in
about a second, with a resistance that climbs like real insulation, for MTIMER seconds (0: until
:STOP), then about a second of discharge. :STATE? reads 1 during delay and test, 2 while
discharging, 0 when stopped.

Line:
  --link PATH        link to the pseudo-terminal at PATH instead of /tmp/ttyKESTO0
  --device PATH      use a real serial device instead (8N1, raw), e.g. with a null-modem cable
  --baud N           rate of --device: 1200 ... 230400 bit/s (default 9600)
  --log FILE         write every line received, with a time stamp, to FILE
  --events FILE      write every phase a test enters (delay, test, discharge, stopped), stamped
                     with the moment it entered it, to FILE: "2027-01-04 11:07:32.070<TAB>stopped"
  --speed F          run simulated test time F times as fast as real time (default 1)
  --step-clock MS    a clock of its own instead of real time: it moves on MS milliseconds with
                     every line received (1 ... 60000), so a run is replayed as fast as the
                     other end sends and comes out the same each time; --log and --events then
                     stamp each entry with the seconds of that clock
  --resistance-by-voltage V=OHMS[,V=OHMS]...
                     the resistance the insulation climbs towards when tested at V volts, as
                     insulation with cracks or contamination gives way at higher voltages, e.g.
                     500=2E9,1000=1.2E9 (other voltages: 1E10, sound insulation)
  --resistance-by-test N=OHMS[,N=OHMS]...
                     the resistance the insulation climbs towards in the N-th test since the
                     simulator started, as when another phase or winding is connected between
                     tests, e.g. 1=3E9,2=1E9,3=2.8E9; it wins over --resistance-by-voltage
  --breakdown-after S
                     every test breaks down S seconds under test: the resistance falls to a
                     thousandth of what it was, as at a flashover
  --output-share F   the output reaches only F (0 < F <= 1) of the set voltage, as on an object
                     that loads it
  --stop-key-after S  S run seconds after every :START (the delay time counts), stop the test
                     as the front panel's STOP key does
  --model TEXT       model field of *IDN? (default ST5520)
  --serial TEXT      serial-number field of *IDN? (default 000123)
  --help             show this text

Faults, to see how the program on the other end copes:
  --silent           never answer
  --wrong-identity   *IDN? names another maker than TELKOR
  --split            write each line in two parts, 150 ms apart
  --semicolon        separate the values of a reply by ';': DATA? gives volts;ohms;judgement, and
                     RRESULT? gives two readings, one second apart: 1.234E+09;1.236E+09
                     (without this option DATA? separates by ',' and RRESULT? gives one reading)
  --no-lf            end lines with CR only
  --garbage          mix stray bytes (none of CR, LF, ';', letters, digits or + - . , : * blank)
                     into about every other line
  --slow MS          hold every reply back for MS milliseconds
  --slow-in-tests    with --slow: only while a test is under way, from :START to the end of
                     its discharge (the program connects, then loses its replies)
  --data-out         during a test, send a result line every second unasked
                     (volts,ohms,judgement, e.g. 500.0,2.040E+09,PASS)
  --hangup-after S   S seconds of run time after :START, close the line, remove the link and exit
                     with status 3
  --hangup-after-results N
                     30 ms after the N-th reply to :RRESULT?, hang up as --hangup-after does
  --back-after S     with a hang-up: S seconds after it, the line comes back under the same
                     name, once, and the instrument goes on as it was (a test still running,
                     if it has not ended meanwhile); exit status then as without a hang-up

Exit status: 0 after SIGINT, SIGTERM or SIGHUP (the link is removed), 1 when the line cannot be set up,
2 for a wrong option, 3 after a hang-up asked for.
)";
}

} // namespace sim
