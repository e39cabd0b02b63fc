// The dead time between the automatic steps of a test procedure: `kesto-cli procedure run` on a
// procedure of N steps without prompts (2 s each) against the simulator, both processes of
// their own; from the simulator's log, for each step after the first, the time from the state
// query whose reply was the stop state (the last one the step's run sent) to the next step's
// start command. The reply comes a few milliseconds after its query, so the figure is the dead
// time and a little more. Goal: at most 0.5 s.
//
//   procedure_dead_time [--steps N]

#include "bench/BenchFigures.h"
#include "engine/Format.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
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

constexpr double kGoalSeconds = 0.5;

// The program with its standard output to /dev/null, so that only the figures are printed here.
pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// A simulator log line's time of day in seconds: "2026-12-18 08:49:53.642\t:START".
double SecondsOfDay(const std::string& line) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    std::sscanf(line.c_str() + 11, "%d:%d:%lf", &hours, &minutes, &seconds);
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::string Command(const std::string& line) {
    const std::size_t tab = line.find('\t');
    return tab == std::string::npos ? std::string() : line.substr(tab + 1);
}

// For each start command after the first, the seconds since the last state query before the
// settings of its step.
std::vector<double> DeadTimes(const std::string& log) {
    std::ifstream in(log);
    std::vector<double> gaps;
    std::optional<double> lastState;
    bool started = false;
    bool settingNext = false;
    std::optional<double> stopRead;
    for (std::string line; std::getline(in, line);) {
        const std::string command = Command(line);
        if (command == ":STATE?" && !settingNext)
            lastState = SecondsOfDay(line);
        if (command.starts_with(":VOLTAGE ") && started && !settingNext) {
            settingNext = true;
            stopRead = lastState;
        }
        if (command == ":START") {
            if (settingNext && stopRead)
                gaps.push_back(SecondsOfDay(line) - *stopRead);
            started = true;
            settingNext = false;
        }
    }
    return gaps;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<long> steps = bench::CountOption(argc, argv, "--steps", 5, 100);
    if (!steps) {
        std::fprintf(stderr, "usage: procedure_dead_time [--steps N]\n");
        return 2;
    }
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
    const pid_t sim = Spawn({KESTO_SIM_PROGRAM, "--link", link, "--log", log});
    for (int waited = 0; waited < 100 && ::access(link.c_str(), F_OK) != 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const pid_t cli = Spawn({KESTO_CLI_PROGRAM, "procedure", "run", procedure, "--port", link,
                             "--out", folder + "/records"});
    int status = 0;
    ::waitpid(cli, &status, 0);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    const std::vector<double> gaps = DeadTimes(log);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        gaps.size() != static_cast<std::size_t>(*steps - 1)) {
        std::fprintf(stderr, "procedure_dead_time: the procedure did not run through (exit %d)\n",
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 1;
    }
    const double worst = *std::max_element(gaps.begin(), gaps.end());
    bench::Report report("procedure_dead_time");
    report.Row("Steps", bench::Grouped(*steps));
    report.Row("Dead time between steps, median",
               Format("%.0f ms", bench::Quantile(gaps, 0.5) * 1000));
    report.Row("Dead time between steps, worst", Format("%.0f ms", worst * 1000),
               Format("at most %.0f ms", kGoalSeconds * 1000));
    report.Value("steps", static_cast<double>(*steps), 0);
    report.Value("dead_time_median_ms", bench::Quantile(gaps, 0.5) * 1000, 0);
    report.Value("dead_time_worst_ms", worst * 1000, 0);
    report.Value("goal_ms", kGoalSeconds * 1000, 0);
    report.Print();
    return 0;
}
