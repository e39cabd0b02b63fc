// Whether a tick of the window costs more once a run holds many records, and what the records
// cost in memory: the help text below says how it is measured.

#include "bench/BenchSupport.h"
#include "bench/ComparisonReport.h"
#include "bench/MeasuredRun.h"
#include "bench/RoundTimer.h"
#include "engine/Format.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr const char* kHelp =
    R"(usage: long_run [--small N] [--large N] [--rounds N] [--round-records N]
                [--memory-records N] [--memory-seconds N] [--trend-window]

Whether a tick costs more once a run holds many records, and what the records cost in memory.
The real controller, serial port and Test panel replay two measurement runs tick by tick
against the simulated instrument: a small one built up to 1,000 records and a large one to
100,000, untimed. Then timed blocks of ticks alternate between the two, one record's ticks at a
time, and each round of such blocks gives one ratio large/small of the CPU per tick. Within a
round the two runs take turns every millisecond or so, so whatever else the machine does
weighs on both alike; the median of the rounds' ratios, with its 10th to 90th percentile, is
what the program's own cost does as its data grows. The large run's memory is taken before it
starts and at 10,000, 100,000 and 1,000,000 records, as growth per byte of Test panel text.
Some minutes; half an hour more with the climb to a million.

Options:
  --small N            the small run's records (default 1,000)
  --large N            the large run's records (default 100,000)
  --rounds N           the rounds timed, one ratio each (default 40)
  --round-records N    the records a round adds to each run (default 80)
  --memory-records N   the last memory checkpoint (default 1,000,000; 100000 leaves out the
                       long climb to a million)
  --memory-seconds N   bounds the time spent on checkpoints past the large run (default 3,600)
  --trend-window       opens each run's Trend window, which then draws as it would for a user
  --help               this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: tick_ratio with tick_ratio_p10/_p90 (and the same for
record_tick_ and events_), memory_peak_per_byte_N and memory_now_per_byte_N, peak_kib.
Goals: the ratios at most 1.5, spread within 0.1; at most 3 bytes of memory per byte of
text at 100,000 records (the Trend window not opened).
Exit status: 0 it ran or --help; 1 the runs could not be prepared, or a fault was shown; 2 a usage error.
)";

using bench::Comparison;
using bench::Grouped;
using bench::kEvents;
using bench::kMeasureCount;
using bench::MeasuredRun;
using Clock = std::chrono::steady_clock;

constexpr long kMostRecords = 10'000'000;
constexpr long kFirstCheckpoint = 10'000;
// Growth past the timed runs stops once the process holds this much: a sixth of the machine.
constexpr long kMostResidentKib = 4L * 1024 * 1024;
constexpr long kProgressRecords = 10'000;

struct Options {
    long smallRecords;
    long largeRecords;
    long rounds;       // each gives one ratio
    long roundRecords; // records a round adds to each run, one block of ticks each
    long memoryRecords;
    long memorySeconds;
    bool trendWindow; // both runs with their Trend window open, as a user may have them
};

std::optional<Options> ReadOptions(int argc, char** argv) {
    const auto small = bench::CountOption(argc, argv, "--small", 1'000, kMostRecords);
    const auto large = bench::CountOption(argc, argv, "--large", 100'000, kMostRecords);
    const auto rounds = bench::CountOption(argc, argv, "--rounds", 40, 100'000);
    const auto roundRecords = bench::CountOption(argc, argv, "--round-records", 80, 10'000);
    const auto memory = bench::CountOption(argc, argv, "--memory-records", 1'000'000, kMostRecords);
    const auto seconds = bench::CountOption(argc, argv, "--memory-seconds", 3'600, 86'400);
    if (!small || !large || !rounds || !roundRecords || !memory || !seconds)
        return std::nullopt;
    return Options{*small,
                   *large,
                   *rounds,
                   *roundRecords,
                   *memory,
                   *seconds,
                   bench::FlagOption(argc, argv, "--trend-window")};
}

// The one place where a run to be measured is made and brought to its first record. Whatever a
// user could have open on the controller while it runs is to be added here.
std::unique_ptr<MeasuredRun> OpenRun(bool trendWindow, std::string& why) {
    auto run = std::make_unique<MeasuredRun>();
    if (trendWindow)
        run->Dlg().OpenTrendWindow();
    if (!run->Start(why))
        return nullptr;
    return run;
}

constexpr bench::MeasureName kMeasureNames[kMeasureCount] = {
    {"CPU per tick", "tick"},
    {"CPU of the tick that adds and shows a record", "record_tick"},
    {"CPU of the window events before a tick", "events"},
};

struct MemoryPoint {
    long records;
    long textBytes;
    double peakPerByte;     // growth of the peak resident memory per text byte
    double residentPerByte; // growth of the resident memory now, per text byte
};

// Memory taken by one run since it started, per byte of its Test panel text.
class MemoryGrowth {
public:
    MemoryGrowth() : m_peakKib(bench::PeakResidentKib()), m_residentKib(bench::ResidentKib()) {}

    MemoryPoint Take(const MeasuredRun& run) const {
        const auto bytes =
            static_cast<double>(std::max<std::size_t>(run.Dlg().m_strTestText.size(), 1));
        return {run.Records(), static_cast<long>(run.Dlg().m_strTestText.size()),
                static_cast<double>(bench::PeakResidentKib() - m_peakKib) * 1024.0 / bytes,
                static_cast<double>(bench::ResidentKib() - m_residentKib) * 1024.0 / bytes};
    }

private:
    long m_peakKib;
    long m_residentKib;
};

// The checkpoints of the memory figure: powers of ten from 10,000 up to `most`.
std::vector<long> Checkpoints(long most) {
    std::vector<long> points;
    for (long records = kFirstCheckpoint; records <= most; records *= 10)
        points.push_back(records);
    return points;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class LongRun {
public:
    explicit LongRun(const Options& options) : m_options(options), m_timer(options.roundRecords) {}

    bool Prepare() {
        std::string why;
        m_small = OpenRun(m_options.trendWindow, why);
        if (!m_small)
            return Fail(why);
        Grow(*m_small, m_options.smallRecords);
        m_large = OpenRun(m_options.trendWindow, why);
        if (!m_large)
            return Fail(why);
        m_memory.emplace();
        for (const long records : Checkpoints(m_options.memoryRecords)) {
            if (records > m_options.largeRecords)
                break;
            Grow(*m_large, records);
            m_points.push_back(m_memory->Take(*m_large));
        }
        Grow(*m_large, m_options.largeRecords);
        m_smallAtStart = m_small->Records();
        m_largeAtStart = m_large->Records();
        return true;
    }

    void Time() {
        const auto started = Clock::now();
        for (long round = 0; round < m_options.rounds; ++round) {
            const auto [small, large] = m_timer.Run(*m_small, *m_large);
            for (int measure = 0; measure < kMeasureCount; ++measure)
                m_comparisons[measure].Add(small[measure], large[measure]);
        }
        m_timedSeconds = Seconds(started);
    }

    // The checkpoints past the large run's records, as far as time and memory allow.
    void GrowForMemory() {
        const auto started = Clock::now();
        for (const long records : Checkpoints(m_options.memoryRecords)) {
            if (records <= m_options.largeRecords)
                continue;
            while (m_large->Records() < records && !m_memoryCut) {
                Grow(*m_large, std::min(records, m_large->Records() + kProgressRecords));
                if (Seconds(started) > static_cast<double>(m_options.memorySeconds))
                    m_memoryCut = "time limit";
                else if (bench::ResidentKib() > kMostResidentKib)
                    m_memoryCut = "memory limit";
            }
            m_points.push_back(m_memory->Take(*m_large));
            if (m_memoryCut)
                break;
        }
    }

    bool Check(const bench::BenchServices& services) const {
        std::string why;
        if (!m_small->Consistent(why) || !m_large->Consistent(why))
            return Fail(why);
        if (!services.messages.empty())
            return Fail("a message box came up: " + services.messages.front());
        return true;
    }

    void Report() const {
        bench::Report report("long_run");
        const std::string small =
            Grouped(m_smallAtStart) + "–" +
            Grouped(m_smallAtStart + m_options.rounds * m_options.roundRecords);
        const std::string large =
            Grouped(m_largeAtStart) + "–" +
            Grouped(m_largeAtStart + m_options.rounds * m_options.roundRecords);
        report.Row("timed", Format("%s rounds of %s blocks of 10 ticks on each run, %.0f s",
                                   Grouped(m_options.rounds).c_str(),
                                   Grouped(m_options.roundRecords).c_str(), m_timedSeconds));
        report.Row("Trend window", m_options.trendWindow ? "open on both runs" : "not opened");
        report.Value("small_records", static_cast<double>(m_smallAtStart), 0);
        report.Value("large_records", static_cast<double>(m_largeAtStart), 0);
        report.Value("rounds", static_cast<double>(m_options.rounds), 0);
        report.Value("round_records", static_cast<double>(m_options.roundRecords), 0);
        report.Value("trend_window", m_options.trendWindow ? 1 : 0, 0);
        for (int measure = 0; measure < kMeasureCount; ++measure)
            bench::ReportComparison(report, m_comparisons[measure], kMeasureNames[measure], small,
                                    large,
                                    measure == kEvents ? "" : "at most 1.5, spread within ±0.1");
        for (const MemoryPoint& point : m_points) {
            report.Row(Format("memory growth / text byte at %s records (%s bytes of text)",
                              Grouped(point.records).c_str(), Grouped(point.textBytes).c_str()),
                       Format("%.2f peak, %.2f now", point.peakPerByte, point.residentPerByte),
                       "at most 3");
            report.Value(Format("memory_peak_per_byte_%ld", point.records), point.peakPerByte, 2);
            report.Value(Format("memory_now_per_byte_%ld", point.records), point.residentPerByte,
                         2);
        }
        if (m_memoryCut)
            report.Row("memory checkpoints", Format("stopped early by the %s", m_memoryCut));
        report.Row("peak resident memory",
                   Format("%s KiB", Grouped(bench::PeakResidentKib()).c_str()));
        report.Row("wall time of the benchmark", Format("%.0f s", Seconds(m_started)));
        report.Value("peak_kib", static_cast<double>(bench::PeakResidentKib()), 0);
        report.Value("wall_s", Seconds(m_started), 0);
        report.Print();
    }

private:
    // Untimed, with the window hidden: the controller, its line and its Test panel take every
    // record as before, only the painting of each tick is saved, which makes the build-up of a
    // large run about three times faster. The window is shown again, and painted, before it goes
    // on.
    void Grow(MeasuredRun& run, long records) {
        run.Dlg().hide();
        while (run.Records() < records) {
            const long step =
                std::min(records, (run.Records() / kProgressRecords + 1) * kProgressRecords);
            run.GrowTo(step);
            if (step % kProgressRecords == 0)
                std::fprintf(stderr, "%s records (%.0f s)\n", Grouped(step).c_str(),
                             Seconds(m_started));
        }
        run.Dlg().show();
        run.Settle();
    }

    static bool Fail(const std::string& why) {
        std::fprintf(stderr, "long_run: %s\n", why.c_str());
        return false;
    }

    Options m_options;
    Clock::time_point m_started = Clock::now();
    bench::RoundTimer<MeasuredRun> m_timer;
    std::unique_ptr<MeasuredRun> m_small;
    std::unique_ptr<MeasuredRun> m_large;
    std::optional<MemoryGrowth> m_memory;
    std::vector<MemoryPoint> m_points;
    const char* m_memoryCut = nullptr;
    long m_smallAtStart = 0;
    long m_largeAtStart = 0;
    double m_timedSeconds = 0;
    std::array<Comparison, kMeasureCount> m_comparisons;
};

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(argc, argv, kHelp,
                                                                {{"--small", true},
                                                                 {"--large", true},
                                                                 {"--rounds", true},
                                                                 {"--round-records", true},
                                                                 {"--memory-records", true},
                                                                 {"--memory-seconds", true},
                                                                 {"--trend-window", false}}))
        return *exit;
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options)
        return bench::UsageError(kHelp);
    bench::BenchApplication application(argc, argv);
    bench::BenchServices services;
    LongRun run(*options);
    if (!run.Prepare())
        return 1;
    std::fprintf(stderr, "timing\n");
    run.Time();
    run.GrowForMemory();
    if (!run.Check(services))
        return 1;
    run.Report();
    return 0;
}
