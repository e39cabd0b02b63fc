// The dead time between the automatic steps of a test procedure: the help text below says how
// it is measured.

#include "bench/BenchFigures.h"
#include "engine/Format.h"
#include "support/SimulatorLog.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalSeconds = 0.3;
constexpr const char* kHelp = R"(usage: procedure_dead_time [--steps N]

The dead time between the automatic steps of a test procedure: `kesto-cli procedure run` on a
procedure of N steps without prompts (2 s each) against the simulator, both processes of their
own. For each step after the first, the time from the instrument's real stop at the end of the
step before (the simulator's own record of its test entering the stopped phase, its --events
file) to the next step's start command (its --log of what it received). The time from the stop
until the program first asked the state is shown too.

Options:
  --steps N        the procedure's steps, 2 to 100 (default 5)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: dead_time_median_ms, dead_time_worst_ms, dead_time_mean_ms,
dead_time_best_ms, stop_noticed_mean_ms and stop_noticed_worst_ms.
Goal: at most 300 ms.
Exit status: 0 it ran or --help; 1 the procedure did not run through; 2 a usage error.
)";

// The program with its standard output to /dev/null, so that only the figures are printed here,
// and its standard error to a file when one is given (shown only if something went wrong).
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& errors = {}) {
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!errors.empty())
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

double Seconds(const StampedLine& line) {
    return line.ms / 1000.0;
}

// One gap between two steps: the real stop, the state query that read it, the next start.
struct Gap {
    double dead;    // stop to start
    double noticed; // stop to the first state query after it
};

// For each start command after the first, the time since the instrument stopped the test
// before it, and since then to the first state query; a start with no stop before it since
// the start before leaves the gaps short.
std::vector<Gap> Gaps(const std::vector<StampedLine>& received,
                      const std::vector<StampedLine>& phases) {
    std::vector<Gap> gaps;
    std::optional<double> previousStart;
    for (const StampedLine& start : received) {
        if (start.text != ":START")
            continue;
        std::optional<double> stop;
        for (const StampedLine& phase : phases)
            if (phase.text == "stopped" && previousStart && Seconds(phase) >= *previousStart &&
                Seconds(phase) <= Seconds(start))
                stop = Seconds(phase);
        if (stop) {
            const auto query =
                std::find_if(received.begin(), received.end(), [&](const StampedLine& e) {
                    return e.text == ":STATE?" && Seconds(e) >= *stop;
                });
            // The start's own state query comes after the stop at the latest.
            gaps.push_back({Seconds(start) - *stop,
                            (query == received.end() ? Seconds(start) : Seconds(*query)) - *stop});
        }
        previousStart = Seconds(start);
    }
    return gaps;
}

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit =
            bench::HelpOrUsageError(argc, argv, kHelp, {{"--steps", true}}))
        return *exit;
    const std::optional<long> steps = bench::CountOption(argc, argv, "--steps", 5, 100);
    if (!steps || *steps < 2)
        return bench::UsageError(kHelp);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string procedure = folder + "/steps.toml";
    {
        std::ofstream file(procedure);
        file << "name = \"steps\"\n";
        for (long n = 0; n < *steps; ++n)
            file << "[[step]]\npoint = \"test\"\nvoltage = " << (n % 2 ? 500 : 250)
                 << "\nduration = \"2s\"\n";
    }
    const std::string link = folder + "/ttyBench";
    const std::string log = folder + "/received.log";
    const std::string events = folder + "/phases.log";
    const pid_t sim = Spawn({KESTO_SIM_PROGRAM, "--link", link, "--log", log, "--events", events});
    for (int waited = 0; waited < 100 && ::access(link.c_str(), F_OK) != 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string cliErrors = folder + "/cli-errors.txt";
    const pid_t cli = Spawn({KESTO_CLI_PROGRAM, "procedure", "run", procedure, "--port", link,
                             "--out", folder + "/records"},
                            cliErrors);
    int status = 0;
    ::waitpid(cli, &status, 0);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    const std::vector<Gap> gaps = Gaps(StampedLines(log), StampedLines(events));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        gaps.size() != static_cast<std::size_t>(*steps - 1)) {
        std::fprintf(stderr,
                     "procedure_dead_time: the procedure did not run through (exit %d, %zu of "
                     "%ld stops found)\n",
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1, gaps.size(), *steps - 1);
        std::ifstream errors(cliErrors);
        std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
        return 1;
    }
    std::vector<double> dead, noticed;
    for (const Gap& gap : gaps) {
        dead.push_back(gap.dead * 1000);
        noticed.push_back(gap.noticed * 1000);
    }
    const double worst = *std::max_element(dead.begin(), dead.end());
    const double best = *std::min_element(dead.begin(), dead.end());
    const double worstNoticed = *std::max_element(noticed.begin(), noticed.end());
    bench::Report report("procedure_dead_time");
    report.Row("Steps", bench::Grouped(*steps));
    report.Row("Dead time between steps, median", Format("%.0f ms", bench::Quantile(dead, 0.5)));
    report.Row("Dead time between steps, mean", Format("%.0f ms", Mean(dead)));
    report.Row("Dead time between steps, best", Format("%.0f ms", best));
    report.Row("Dead time between steps, worst", Format("%.0f ms", worst),
               Format("at most %.0f ms", kGoalSeconds * 1000));
    report.Row("The stop to the first state query after it, mean (worst)",
               Format("%.0f ms (%.0f ms)", Mean(noticed), worstNoticed));
    report.Value("steps", static_cast<double>(*steps), 0);
    report.Value("dead_time_median_ms", bench::Quantile(dead, 0.5), 0);
    report.Value("dead_time_worst_ms", worst, 0);
    report.Value("goal_ms", kGoalSeconds * 1000, 0);
    report.Value("dead_time_mean_ms", Mean(dead), 0);
    report.Value("dead_time_best_ms", best, 0);
    report.Value("stop_noticed_mean_ms", Mean(noticed), 0);
    report.Value("stop_noticed_worst_ms", worstNoticed, 0);
    report.Print();
    return 0;
}
