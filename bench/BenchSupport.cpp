#include "bench/BenchSupport.h"

#include "engine/Clock.h"

#include "engine/Format.h"
#include "framework/Services.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/resource.h>

namespace bench {

namespace {

std::int64_t CpuNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The number after `key` in a /proc status file; 0 when it is not there.
long StatusField(const std::string& path, const std::string& key) {
    std::ifstream status(path);
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

} // namespace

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
    return StatusField("/proc/self/status", "VmRSS:");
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
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double Quantile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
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
        if (n > 0 && (digits.size() - n) % 3 == 0)
            grouped += ',';
        grouped += digits[n];
    }
    return grouped;
}

BenchApplication::BenchApplication(int& argc, char** argv)
    : m_application(PrepareEnvironment(argc), argv) {
    std::setlocale(LC_NUMERIC, "C");
}

int& BenchApplication::PrepareEnvironment(int& argc) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, m_home.path().toLocal8Bit().constData(), 1);
    return argc;
}

BenchServices::BenchServices() {
    GetClocks() = RealClocks();
}

} // namespace bench
