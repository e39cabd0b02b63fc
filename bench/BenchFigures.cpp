/*
 * Reads CPU time, memory and context switches from the system's clocks, getrusage and /proc,
 * reduces samples to one figure, reads a benchmark's arguments and collects its results for
 * printing. The CPU readings are running totals, so a caller takes two and subtracts. What cannot
 * be read from /proc comes back as 0 or empty, not as an error. HelpOrUsageError has to come
 * before the option readers, because those look for one name and pass over arguments they do not
 * know. Report gathers rows and pairs in the order of the calls and writes nothing until Print.
 */
#include "bench/BenchFigures.h"

#include "engine/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

namespace {

std::int64_t CpuNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// The clock belongs to the calling thread, so two readings can be subtracted when the same thread
// took both.
std::int64_t ThreadCpuNanos() {
    return CpuNanos(CLOCK_THREAD_CPUTIME_ID);
}

std::int64_t ProcessCpuNanos() {
    return CpuNanos(CLOCK_PROCESS_CPUTIME_ID);
}

long PeakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentKib() {
    return StatusKib(0, "VmRSS:");
}

// The key needs its colon, since the match is on the start of the line. strtol skips the blanks
// after it and stops at the unit: "VmRSS:   5120 kB" gives 5120. A file that cannot be opened
// yields no line and so 0.
long StatusKib(int pid, const std::string& key) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                  : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

namespace {

// User and system time from a /proc stat file, of a process or of one of its threads.
double CpuSecondsOfStat(const std::string& path) {
    std::ifstream stat(path);
    std::string text;
    std::getline(stat, text);
    // The name, field 2, is in parentheses and may hold spaces: count from after it.
    const std::size_t nameEnd = text.rfind(')');
    // No parenthesis means that nothing could be read, as when the process has ended.
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    long ticks = 0;
    // utime and stime are fields 14 and 15; state, field 3, comes first after the name.
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n >= 14)
            ticks += std::strtol(field.c_str(), nullptr, 10);
    // The kernel counts in clock ticks: 150 user and 50 system ticks at 100 a second are 2.0
    // seconds.
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace

double ProcessCpuSecondsOf(int pid) {
    return CpuSecondsOfStat("/proc/" + std::to_string(pid) + "/stat");
}

std::map<int, ThreadCpu> ThreadCpuOf(int pid) {
    std::map<int, ThreadCpu> threads;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error argument, a folder that cannot be opened gives an empty range instead of an
    // exception, and so an empty map.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        ThreadCpu& thread = threads[std::atoi(task.path().filename().c_str())];
        std::getline(std::ifstream(task.path() / "comm"), thread.name);
        thread.seconds = CpuSecondsOfStat(task.path() / "stat");
    }
    return threads;
}

// A thread missing from the first reading counts from 0, so one started in between is charged with
// all it used. With {7: 1.0 s} before and {7: 1.5 s, 9: 0.8 s} after, thread 9 wins with 0.8. When
// none used CPU the name stays empty.
ThreadCpu BusiestThread(const std::map<int, ThreadCpu>& before,
                        const std::map<int, ThreadCpu>& after) {
    ThreadCpu busiest;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        const double used =
            thread.seconds - (earlier == before.end() ? 0 : earlier->second.seconds);
        if (used > busiest.seconds)
            busiest = {thread.name, used};
    }
    return busiest;
}

long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

std::int64_t Median(std::vector<std::int64_t> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // Puts just the middle element in its sorted place, which is cheaper than a full sort. The
    // vector is the function's own copy, so the caller's order is kept.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double Quantile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    // Nearest rank counts from 1: 0.5 of 20 values is rank 10, index 9, the lower of the two
    // middle values, where Median takes the upper. The clamp below keeps fraction 0 at the first
    // value.
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    const auto index = static_cast<std::ptrdiff_t>(std::clamp(rank, 1.0, 1.0 * values.size())) - 1;
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[static_cast<size_t>(index)];
}

std::optional<long> CountOption(int argc, char** argv, const std::string& name, long fallback,
                                long most) {
    for (int n = 1; n < argc; ++n) {
        if (argv[n] != name)
            continue;
        if (n + 1 == argc)
            return std::nullopt;
        char* end = nullptr;
        const long value = std::strtol(argv[n + 1], &end, 10);
        // Refuses an empty value, trailing characters as in "12x", and numbers out of range. A
        // number too large for long comes back from strtol as the largest long, which is above the
        // limits in use.
        if (end == argv[n + 1] || *end != '\0' || value < 1 || value > most)
            return std::nullopt;
        return value;
    }
    return fallback;
}

bool FlagOption(int argc, char** argv, const std::string& name) {
    for (int n = 1; n < argc; ++n)
        if (argv[n] == name)
            return true;
    return false;
}

std::optional<std::string> TextOption(int argc, char** argv, const std::string& name,
                                      const std::string& fallback) {
    for (int n = 1; n < argc; ++n) {
        if (argv[n] != name)
            continue;
        if (n + 1 == argc)
            return std::nullopt;
        return std::string(argv[n + 1]);
    }
    return fallback;
}

std::optional<int> HelpOrUsageError(int argc, char** argv, const char* help,
                                    std::initializer_list<OptionName> options) {
    // Arguments are judged from left to right, so an unknown option before --help still ends in a
    // usage error.
    for (int n = 1; n < argc; ++n) {
        const std::string argument = argv[n];
        if (argument == "--help") {
            std::printf("%s", help);
            return 0;
        }
        const auto known = std::ranges::find_if(
            options, [&](const OptionName& option) { return argument == option.name; });
        if (known == options.end())
            return UsageError(help, "unknown option: " + argument);
        // The increment also steps over the value, so that a value that looks like an option is
        // not checked as one.
        if (known->takesValue && ++n == argc)
            return UsageError(help, argument + " needs a value");
    }
    return std::nullopt;
}

int UsageError(const char* help, const std::string& why) {
    const std::string text = help;
    // Without a blank line in the help, find gives npos and the whole text is printed.
    std::fprintf(stderr, "%s\n%s\n", why.c_str(), text.substr(0, text.find("\n\n")).c_str());
    return 2;
}

Report::Report(std::string benchmark) : m_summary("bench=" + std::move(benchmark)) {}

void Report::Row(std::string figure, std::string value, std::string goal) {
    m_rows.push_back({std::move(figure), std::move(value), std::move(goal)});
}

void Report::Value(const std::string& name, double value, int decimals) {
    m_summary += Format(" %s=%.*f", name.c_str(), decimals, value);
}

void Report::Print() const {
    std::printf("| figure | value | goal |\n|---|---|---|\n");
    for (const Line& row : m_rows)
        std::printf("| %s | %s | %s |\n", row.figure.c_str(), row.value.c_str(), row.goal.c_str());
    std::printf("\n%s\n", m_summary.c_str());
    std::fflush(stdout);
}

std::string Grouped(long count) {
    const std::string digits = std::to_string(count < 0 ? -count : count);
    std::string grouped = count < 0 ? "-" : "";
    for (size_t n = 0; n < digits.size(); ++n) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one before the 2
        // and one before the 5. The test for n > 0 keeps 100000 from starting with a comma.
        if (n > 0 && (digits.size() - n) % 3 == 0)
            grouped += ',';
        grouped += digits[n];
    }
    return grouped;
}

} // namespace bench
