#include "bench/BenchSupport.h"

#include "framework/Services.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace bench {

namespace {

std::int64_t CpuNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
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

std::int64_t Median(std::vector<std::int64_t> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<long> CountOption(int argc, char** argv, const std::string& name, long fallback,
                                long most) {
    for (int n = 1; n + 1 < argc; ++n) {
        if (argv[n] != name)
            continue;
        char* end = nullptr;
        const long value = std::strtol(argv[n + 1], &end, 10);
        if (end == argv[n + 1] || *end != '\0' || value < 1 || value > most)
            return std::nullopt;
        return value;
    }
    return fallback;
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
    const framework::Services real = framework::RealServices();
    framework::GetServices().now = real.now;
    framework::GetServices().monotonic = real.monotonic;
    framework::GetServices().wallClock = real.wallClock;
}

} // namespace bench
