// kesto-cli and the engine it runs on, without the window: the help text below says what it
// measures.

#include "bench/BenchFigures.h"
#include "bench/ComparisonReport.h"
#include "bench/EngineRun.h"
#include "bench/RoundTimer.h"
#include "engine/Format.h"
#include "support/PseudoTerminal.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Spawn passes it on, which is how a started process
// gets the folders that Home sets.
extern char** environ;

namespace {

// UsageError prints this text up to its first blank line, so the usage has to stay a paragraph of
// its own at the top. The defaults listed here are repeated as numbers in ReadOptions, and the two
// have to be changed together.
constexpr const char* kHelp =
    R"(usage: cli_run [--cli PATH] [--starts N] [--memory-records N] [--small N] [--large N]
               [--rounds N] [--round-records N]

kesto-cli and the engine it runs on, without the window, in three figures:
- how soon `kesto-cli identify` puts its first byte on the line: the program is started as a
  process of its own on a pseudo-terminal held here, timed from just before it is spawned to
  the moment the first byte of its identity query can be read at the far end; with, for a
  breakdown, the moment the port is set to the line rate (seen in the pseudo-terminal's line
  settings, which both ends share) and how long `kesto-cli --version` takes from start to exit
  (loading and the toolkit's start-up alone). Each run is ended once its byte has come;
- the resident memory of this process, which links the engine and the simulator but no
  widget, before and after a simulated run at interval 1 s (600 records: ten minutes), the
  engine alone as kesto-cli runs it;
- whether a tick costs more once a run holds many records: a small run and a large one are
  built up untimed, then timed in turns, one record's ten ticks at a time; each round gives one
  ratio large/small of the CPU per tick: the median of the rounds' ratios, with its 10th to
  90th percentile.
The memory is taken first, while the process holds nothing else. About 3 minutes.

Options:
  --cli PATH           the kesto-cli to start (default the one built beside this program)
  --starts N           how many starts are timed (default 20)
  --memory-records N   the records of the run whose memory is taken (default 600)
  --small N            the small run's records (default 1,000)
  --large N            the large run's records (default 100,000)
  --rounds N           the rounds timed, one ratio each (default 40)
  --round-records N    the records a round adds to each run (default 80)
  --help               this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: first_byte_ms (median start to first byte), rss_after_mb and
hwm_after_mb (the engine's memory after the run), tick_ratio with tick_ratio_p10/_p90.
Goals: the first byte within 30 ms, at most 15 MB after ten minutes, a tick ratio of at most 1.1.
Exit status: 0 it ran or --help; 1 a part could not be run; 2 a usage error.
)";

using bench::Comparison;
using bench::EngineRun;
using bench::Grouped;
using bench::kMeasureCount;
using Clock = std::chrono::steady_clock;

// The upper limit of the three options that give a run's total records.
constexpr long kMostRecords = 10'000'000;
// Grow reports on standard error each time a run reaches a multiple of this.
constexpr long kProgressRecords = 10'000;
// Bounds the loop in TimeIdentify that watches the line, for a program that neither sets the port
// nor sends anything.
constexpr auto kFirstByteLimit = std::chrono::seconds(5);
// How often the line settings are looked at until the port is set: fine enough for a figure in
// milliseconds, coarse enough to leave the processor to the program being started.
constexpr auto kSettingsPoll = std::chrono::microseconds(200);
// How long End waits after SIGTERM before it kills the process.
constexpr auto kEndLimit = std::chrono::seconds(2);
// All seven bytes, line ending included, have to arrive for a start to count.
constexpr const char* kIdentityQuery = "*IDN?\r\n";

struct Options {
    std::string cli;
    long starts;
    long memoryRecords;
    long smallRecords;
    long largeRecords;
    long rounds;       // each gives one ratio
    long roundRecords; // records a round adds to each run, one block of ticks each
};

// One value that is missing or out of range makes the whole result empty, and main then prints the
// usage. KESTO_CLI_PROGRAM has to be defined by the build as the path of the program to start.
std::optional<Options> ReadOptions(int argc, char** argv) {
    const auto cli = bench::TextOption(argc, argv, "--cli", KESTO_CLI_PROGRAM);
    const auto starts = bench::CountOption(argc, argv, "--starts", 20, 10'000);
    const auto memory = bench::CountOption(argc, argv, "--memory-records", 600, kMostRecords);
    const auto small = bench::CountOption(argc, argv, "--small", 1'000, kMostRecords);
    const auto large = bench::CountOption(argc, argv, "--large", 100'000, kMostRecords);
    const auto rounds = bench::CountOption(argc, argv, "--rounds", 40, 100'000);
    const auto roundRecords = bench::CountOption(argc, argv, "--round-records", 80, 10'000);
    if (!cli || !starts || !memory || !small || !large || !rounds || !roundRecords)
        return std::nullopt;
    // The values are matched to the fields by position. Six of them are of type long, so the
    // compiler would not notice two in the wrong order.
    return Options{*cli, *starts, *memory, *small, *large, *rounds, *roundRecords};
}

// Clock is the steady clock, so setting the system's time during the run does not disturb a
// duration.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Millis(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A megabyte is 1024 KiB here: 15360 KiB reads as 15.0, the goal for the engine's memory.
double Megabytes(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// Returns false in every case, so that a caller returning bool can report and give up in one
// statement.
bool Fail(const std::string& why) {
    std::fprintf(stderr, "cli_run: %s\n", why.c_str());
    return false;
}

// ---- kesto-cli started as a process

// A program and its arguments, made ready before the clock starts, started with its standard
// streams on /dev/null.
class Command {
public:
    // m_argv points into the strings held by m_arguments, so that vector must not change once the
    // pointers are taken.
    explicit Command(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {
        for (std::string& argument : m_arguments)
            m_argv.push_back(argument.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        m_argv.push_back(nullptr);
        // These steps are only recorded here. They are carried out in the new process, and this
        // one keeps its own standard streams.
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 2, "/dev/null", O_WRONLY, 0);
    }
    ~Command() { posix_spawn_file_actions_destroy(&m_actions); }
    // A copy's m_argv would point into the strings of the original, and both destructors would
    // destroy the same file actions.
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The process's id; -1 when it could not be started.
    pid_t Spawn() {
        // posix_spawn reports failure by returning an error number, not -1, hence the comparison
        // with 0. It does not search PATH, so the first argument has to be a path to the program.
        // Whoever gets the id also has to wait for the process, as End and TimeVersion do, or it
        // stays behind as a zombie.
        pid_t pid = -1;
        return posix_spawn(&pid, m_argv[0], &m_actions, nullptr, m_argv.data(), environ) == 0 ? pid
                                                                                              : -1;
    }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    posix_spawn_file_actions_t m_actions{};
};

// Ends a process as an operator would (SIGTERM: kesto-cli closes its port and lock file), or
// kills it when it does not end in time.
void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + kEndLimit;
    int status = 0;
    // With WNOHANG the result is 0 as long as the process runs. Once it has ended, the same call
    // collects its status, so nothing is left to wait for after the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // SIGKILL cannot be caught or ignored, so the wait that follows it may block.
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct StartSample {
    double portMs;      // the port set to the line rate
    double firstByteMs; // the first byte readable at the far end
    long residentKib;   // kesto-cli's own, when its first byte came
};

// Watches the line until its speed changes, then takes the first byte, the memory and the rest of
// the query, and ends the process. What was received is judged after End, so that a start that is
// refused leaves no process running either.
std::optional<StartSample> TimeIdentify(const std::string& program, std::string& why) {
    PseudoTerminal line;
    termios settings = line.lineSettings();
    // Read before the program exists, as the value that later looks at the line are compared with.
    const speed_t speedBefore = cfgetospeed(&settings);
    Command command({program, "identify", "--port", line.slavePath()});

    const Clock::time_point started = Clock::now();
    const pid_t pid = command.Spawn();
    if (pid < 0) {
        why = "cannot start " + program;
        return std::nullopt;
    }
    // The port is set to its rate (9600 bit/s, where the pseudo-terminal starts at 38400) at
    // the end of opening it: until then the line settings are looked at now and then.
    std::optional<Clock::time_point> portSet;
    // Stops at whichever comes first: the speed has changed, a byte is waiting, or the limit has
    // passed. A change is noticed at the next look, so the port's figure can be late by about one
    // kSettingsPoll.
    while (!portSet && !line.hasInput() && Clock::now() - started < kFirstByteLimit) {
        settings = line.lineSettings();
        // Any change of speed counts, so the program's rate is not written into this test.
        if (cfgetospeed(&settings) != speedBefore)
            portSet = Clock::now();
        else
            std::this_thread::sleep_for(kSettingsPoll);
    }
    std::string received = line.receive(1);
    // Taken directly after the first byte, so that reading the settings and the memory below does
    // not add to the figure.
    const Clock::time_point firstByte = Clock::now();
    // The first query can follow the port's setting within one look at the line: then the
    // setting is known only to have come before the byte.
    settings = line.lineSettings();
    // When the byte ended the loop before a change was seen, both moments are the same: portMs
    // equals firstByteMs, and the time between them counts as 0.
    if (!portSet && cfgetospeed(&settings) != speedBefore)
        portSet = firstByte;
    // Has to come before End: once the process is gone its status file is too, and StatusKib would
    // give 0.
    const long residentKib = bench::StatusKib(pid, "VmRSS:");
    // Six more bytes complete the query of seven. When not even the first one came, there is no
    // second wait.
    if (!received.empty())
        received += line.receive(std::char_traits<char>::length(kIdentityQuery) - 1);
    End(pid);
    // Also catches an empty or cut-off answer, so that the time of a failed start does not get
    // into the medians.
    if (received != kIdentityQuery) {
        why = "kesto-cli identify sent \"" + received + "\" instead of the identity query";
        return std::nullopt;
    }
    // The query came but the speed still reads as at the start, so this sample has no moment for
    // the port.
    if (!portSet) {
        why = "the line rate was never set";
        return std::nullopt;
    }
    return StartSample{Millis(started, *portSet), Millis(started, firstByte), residentKib};
}

// From start to exit: loading the program and its libraries, the toolkit's start-up and end.
std::optional<double> TimeVersion(const std::string& program, std::string& why) {
    Command command({program, "--version"});
    const Clock::time_point started = Clock::now();
    const pid_t pid = command.Spawn();
    int status = 0;
    // The id is tested first because waitpid with -1 would wait for any child. A program that was
    // killed, or that exited with another status than 0, gives no time, since it may have stopped
    // early.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        why = "kesto-cli --version did not run";
        return std::nullopt;
    }
    // waitpid has returned by now, so the time covers the program's whole exit.
    return Millis(started, Clock::now());
}

// Median, least and most of some milliseconds.
struct Spread {
    // The zeros stand when there are no values.
    double median = 0, least = 0, most = 0;

    Spread() = default;
    explicit Spread(std::vector<double> values) {
        if (values.empty())
            return;
        // Nearest rank, so the median is a time that was really measured: of 20 starts, the tenth
        // shortest.
        median = bench::Quantile(values, 0.5);
        least = *std::min_element(values.begin(), values.end());
        most = *std::max_element(values.begin(), values.end());
    }
    std::string Text() const { return Format("%.1f ms (%.1f–%.1f)", median, least, most); }
};

struct StartFigures {
    Spread version, port, firstByte, portToByte;
    long residentKib = 0; // median
};

// A single failed start gives up the whole measurement, so the medians are made of exactly the
// number of starts asked for.
std::optional<StartFigures> TimeStarts(const Options& options) {
    std::string why;
    // Once untimed, so that every timed start finds the program and its libraries in memory.
    if (!TimeVersion(options.cli, why) || !TimeIdentify(options.cli, why)) {
        Fail(why);
        return std::nullopt;
    }
    std::vector<double> version, port, firstByte, portToByte;
    std::vector<std::int64_t> resident;
    // The two kinds of start take turns, so a slow spell of the machine falls on both and not on
    // one figure alone.
    for (long n = 0; n < options.starts; ++n) {
        const std::optional<double> versionMs = TimeVersion(options.cli, why);
        const std::optional<StartSample> sample = TimeIdentify(options.cli, why);
        if (!versionMs || !sample) {
            Fail(why);
            return std::nullopt;
        }
        version.push_back(*versionMs);
        port.push_back(sample->portMs);
        firstByte.push_back(sample->firstByteMs);
        // Subtracted start by start, because the difference of two medians is another number.
        // Ports set at 10, 11 and 15 ms with bytes at 12, 20 and 16 ms give 2, 9 and 1, median 2,
        // while the medians 16 and 11 are 5 apart.
        portToByte.push_back(sample->firstByteMs - sample->portMs);
        resident.push_back(sample->residentKib);
    }
    // Median takes whole numbers and the upper of two middle values, so for 20 starts this is the
    // eleventh smallest, where the Spread figures take the tenth.
    return StartFigures{Spread(version), Spread(port), Spread(firstByte), Spread(portToByte),
                        static_cast<long>(bench::Median(resident))};
}

// ---- The engine alone

struct MemoryFigures {
    long residentBefore, peakBefore; // KiB, before the run's engine, line and simulator exist
    long residentAfter, peakAfter;   // at its last record
    long records;
    long textBytes;
};

// Has to run before the other measurements in this process. VmHWM is a peak over the life of the
// process and does not fall when memory is freed, so a larger run before this one would hide what
// this one needs.
std::optional<MemoryFigures> MeasureMemory(const Options& options, const std::string& folder) {
    MemoryFigures figures{};
    // Both readings are taken before the run is constructed, so that they show the process without
    // it.
    figures.residentBefore = bench::StatusKib(0, "VmRSS:");
    figures.peakBefore = bench::StatusKib(0, "VmHWM:");
    EngineRun run(folder);
    std::string why;
    if (!run.Start(why)) {
        Fail(why);
        return std::nullopt;
    }
    run.GrowTo(options.memoryRecords);
    run.Settle();
    // A run that does not pass its own check gives no figures at all.
    if (!run.Consistent(why)) {
        Fail(why);
        return std::nullopt;
    }
    // The run is still alive here and is destroyed on return, so the readings include all that it
    // holds.
    figures.residentAfter = bench::StatusKib(0, "VmRSS:");
    figures.peakAfter = bench::StatusKib(0, "VmHWM:");
    figures.records = run.Records();
    figures.textBytes = static_cast<long>(run.State().m_strTestText.size());
    return figures;
}

// Looked up by the index of the measure, the same index that picks a value from a timed round and
// an entry of m_comparisons. The order here has to follow the order of the measures.
constexpr bench::MeasureName kMeasureNames[kMeasureCount] = {
    {"CPU per tick", "tick"},
    {"CPU of the tick that adds a record", "record_tick"},
    {"CPU of the port's events before a tick", "events"},
};

// Holds the small and the large run side by side and compares their cost per tick. The calls have
// to come in the order Prepare, Time, Check, Report: the runs do not exist before Prepare, and
// Report prints the starting sizes and comparisons that Prepare and Time leave behind.
class TickRatio {
public:
    TickRatio(const Options& options, std::string folder)
        : m_options(options), m_folder(std::move(folder)), m_timer(options.roundRecords) {}

    // Builds both runs in the same way, the small one first, and stops at the first that does not
    // start. Both use the same journal folder.
    bool Prepare() {
        for (auto [run, records] : {std::pair{&m_small, m_options.smallRecords},
                                    std::pair{&m_large, m_options.largeRecords}}) {
            *run = std::make_unique<EngineRun>(m_folder);
            std::string why;
            if (!(*run)->Start(why))
                return Fail(why);
            Grow(**run, records);
        }
        // Kept now because the timed rounds add records, and Report needs the sizes from before
        // them.
        m_smallAtStart = m_small->Records();
        m_largeAtStart = m_large->Records();
        return true;
    }

    // Each round yields one value per measure and run, which go into the comparison as a pair.
    // Pairing within a round keeps a change in the machine's speed between rounds from looking
    // like a difference between the runs.
    void Time() {
        const auto started = Clock::now();
        for (long round = 0; round < m_options.rounds; ++round) {
            const auto [small, large] = m_timer.Run(*m_small, *m_large);
            for (int measure = 0; measure < kMeasureCount; ++measure)
                m_comparisons[measure].Add(small[measure], large[measure]);
        }
        // Wall time of all the rounds together, shown in the table beside the number of ticks; the
        // ratios do not use it.
        m_timedSeconds = Seconds(started);
    }

    // Called after Time, so the checks cost nothing inside the timed part. When both runs fail,
    // the reason given is the small one's, since the large one is then not checked.
    bool Check() const {
        std::string why;
        if (!m_small->Consistent(why) || !m_large->Consistent(why))
            return Fail(why);
        return true;
    }

    void Report(bench::Report& report) const {
        // With the defaults, 40 rounds of 80 records add 3,200 to each run, so the labels read
        // 1,000–4,200 and 100,000–103,200: the range of sizes over which the ticks were timed.
        const long added = m_options.rounds * m_options.roundRecords;
        const std::string small = Grouped(m_smallAtStart) + "–" + Grouped(m_smallAtStart + added);
        const std::string large = Grouped(m_largeAtStart) + "–" + Grouped(m_largeAtStart + added);
        report.Row("ticks timed", Format("%s rounds of %s blocks of 10 ticks on each run, %.0f s",
                                         Grouped(m_options.rounds).c_str(),
                                         Grouped(m_options.roundRecords).c_str(), m_timedSeconds));
        report.Value("small_records", static_cast<double>(m_smallAtStart), 0);
        report.Value("large_records", static_cast<double>(m_largeAtStart), 0);
        report.Value("rounds", static_cast<double>(m_options.rounds), 0);
        report.Value("round_records", static_cast<double>(m_options.roundRecords), 0);
        // The goal belongs to the CPU per tick; the other measures are printed without one.
        for (int measure = 0; measure < kMeasureCount; ++measure)
            bench::ReportComparison(report, m_comparisons[measure], kMeasureNames[measure], small,
                                    large, measure == bench::kTick ? "at most 1.1" : "");
    }

private:
    // Grows in steps that end on multiples of kProgressRecords, so that a long build-up can be
    // followed. A target of 25,000 is reached by way of 10,000 and 20,000, and the last step
    // prints nothing because it is not a multiple.
    void Grow(EngineRun& run, long records) const {
        while (run.Records() < records) {
            // The + 1 puts the step above the present count even when that is itself a multiple:
            // at 10,000 the next step is 20,000. Without it the step would equal the count and the
            // loop would make no progress.
            const long step =
                std::min(records, (run.Records() / kProgressRecords + 1) * kProgressRecords);
            run.GrowTo(step);
            if (step % kProgressRecords == 0)
                std::fprintf(stderr, "%s records\n", Grouped(step).c_str());
        }
        run.Settle();
    }

    // A copy, so the object does not depend on the life of the options given to it.
    Options m_options;
    std::string m_folder;
    bench::RoundTimer<EngineRun> m_timer;
    // Both are null until Prepare has built them; Time and Check use them without a test.
    std::unique_ptr<EngineRun> m_small;
    std::unique_ptr<EngineRun> m_large;
    long m_smallAtStart = 0;
    long m_largeAtStart = 0;
    double m_timedSeconds = 0;
    std::array<Comparison, kMeasureCount> m_comparisons;
};

// Settings and run journals, this process's and kesto-cli's, go to a folder of the
// benchmark's own, removed at the end.
class Home {
public:
    // Has to run before anything looks up these folders. The last argument, 1, replaces values
    // that the user has set, which keeps the user's own settings out of the figures.
    Home() {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(variable, m_folder.path().toLocal8Bit().constData(), 1);
    }
    // Gives only the path; nothing is created here.
    std::string Journals() const { return m_folder.path().toStdString() + "/runs"; }

private:
    QTemporaryDir m_folder;
};

} // namespace

// Checks the arguments, then takes the memory, the starts and the tick ratio in that order. The
// report is printed at the very end, so a part that fails gives status 1 with its reason on
// standard error and no half-filled table on standard output.
int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(argc, argv, kHelp,
                                                                {{"--cli", true},
                                                                 {"--starts", true},
                                                                 {"--memory-records", true},
                                                                 {"--small", true},
                                                                 {"--large", true},
                                                                 {"--rounds", true},
                                                                 {"--round-records", true}}))
        return *exit;
    // The check above covers only the names of the options and that each has a value; the values
    // are judged here.
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options)
        return bench::UsageError(kHelp);
    const auto started = Clock::now();
    // Declared before the application, so it is destroyed after it, and the folder is still there
    // while the application shuts down.
    const Home home;
    QCoreApplication application(argc, argv);
    // Has to follow the application object: on Unix its constructor takes over the user's locale,
    // and a decimal comma would then get into the printed figures.
    std::setlocale(LC_NUMERIC, "C");

    std::fprintf(stderr, "memory: %s records\n", Grouped(options->memoryRecords).c_str());
    const std::optional<MemoryFigures> memory = MeasureMemory(*options, home.Journals());
    if (!memory)
        return 1;
    std::fprintf(stderr, "starting %s %ld times\n", options->cli.c_str(), options->starts);
    const std::optional<StartFigures> start = TimeStarts(*options);
    if (!start)
        return 1;
    // Built after the starts are timed, so this process does not yet hold the large run while the
    // program is being started.
    TickRatio ratio(*options, home.Journals());
    if (!ratio.Prepare())
        return 1;
    std::fprintf(stderr, "timing\n");
    ratio.Time();
    if (!ratio.Check())
        return 1;

    bench::Report report("cli_run");
    report.Row("kesto-cli --version, start to exit: median (min–max)", start->version.Text());
    report.Row("kesto-cli identify, start to the port set to the line rate: median (min–max)",
               start->port.Text());
    report.Row("kesto-cli identify, the port set to the first byte: median (min–max)",
               start->portToByte.Text());
    report.Row(Format("kesto-cli identify, start to the first byte (*IDN?): median (min–max) of "
                      "%ld",
                      options->starts),
               start->firstByte.Text(), "at most 30 ms");
    report.Row("kesto-cli identify, resident memory at its first byte: median",
               Format("%.1f MB", Megabytes(start->residentKib)));
    // The pairs appear in the order of these calls. A new one changes the line that runs are
    // compared by, so names and order are best left as they are.
    report.Value("starts", static_cast<double>(options->starts), 0);
    report.Value("version_ms", start->version.median, 1);
    report.Value("port_ms", start->port.median, 1);
    report.Value("port_to_byte_ms", start->portToByte.median, 1);
    report.Value("first_byte_ms", start->firstByte.median, 1);
    report.Value("first_byte_min_ms", start->firstByte.least, 1);
    report.Value("first_byte_max_ms", start->firstByte.most, 1);
    report.Value("cli_resident_mb", Megabytes(start->residentKib), 1);

    report.Row(
        "engine alone, before the run: VmRSS / VmHWM",
        Format("%.1f / %.1f MB", Megabytes(memory->residentBefore), Megabytes(memory->peakBefore)));
    // The ticks are worked out from the records: 600 records of ten ticks each are 6,000.
    report.Row(
        Format("engine alone, after %s ticks of 100 ms at interval 1 s (%s records, %s "
               "bytes of text): VmRSS / VmHWM",
               Grouped(memory->records * EngineRun::kTicksPerRecord).c_str(),
               Grouped(memory->records).c_str(), Grouped(memory->textBytes).c_str()),
        Format("%.1f / %.1f MB", Megabytes(memory->residentAfter), Megabytes(memory->peakAfter)),
        "at most 15 MB");
    report.Value("memory_records", static_cast<double>(memory->records), 0);
    report.Value("rss_before_mb", Megabytes(memory->residentBefore), 1);
    report.Value("hwm_before_mb", Megabytes(memory->peakBefore), 1);
    report.Value("rss_after_mb", Megabytes(memory->residentAfter), 1);
    report.Value("hwm_after_mb", Megabytes(memory->peakAfter), 1);

    // Adds its rows and pairs to the same report, so its place among these calls fixes where they
    // are printed.
    ratio.Report(report);
    report.Row("wall time of the benchmark", Format("%.0f s", Seconds(started)));
    report.Value("wall_s", Seconds(started), 0);
    report.Print();
    return 0;
}
