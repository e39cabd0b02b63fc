// A measurement run of many result records, at interval 1 s with interval polling on, replayed
// tick by tick: the real controller, its serial port on a pseudo-terminal and its Test panel,
// against the simulated instrument on a stepped clock. Prints what a tick costs early and late
// in the run, and what the run's records cost in memory.
//
//   long_run [--records N]     (default 100000; a few hundred are enough under callgrind)

#include "app/KestoDlg.h"
#include "app/SendKinds.h"
#include "bench/BenchSupport.h"
#include "bench/SteppedInstrument.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr long kDefaultRecords = 100000;
constexpr long kMostRecords = 10'000'000;
constexpr long kSampleRecords = 1000;   // records at each end of the run whose ticks are compared
constexpr long kTicksPerRecord = 10;    // interval 1 s at one tick per 100 ms
constexpr sim::Millis kTickPeriod{100}; // the period of the controller's timer 1
constexpr int kMostReadbackTicks = 100;
constexpr long kProgressRecords = 10000;

// The cost of one tick in thread CPU time: the tick itself, and the window events (bytes from
// the line, painting) that came before it.
struct TickCost {
    std::int64_t tickNanos;
    std::int64_t eventNanos;
    bool addedRecord;
};

// Costs of the ticks of one stretch of the run.
struct Sample {
    std::vector<std::int64_t> ticks;
    std::vector<std::int64_t> recordTicks; // only the ticks that added and showed a record
    std::vector<std::int64_t> events;

    // Made room for beforehand, so that the figures themselves do not count as the run's memory.
    void Reserve(long count) {
        ticks.reserve(static_cast<size_t>(count));
        recordTicks.reserve(static_cast<size_t>(count));
        events.reserve(static_cast<size_t>(count));
    }

    void Add(const TickCost& cost) {
        ticks.push_back(cost.tickNanos);
        events.push_back(cost.eventNanos);
        if (cost.addedRecord)
            recordTicks.push_back(cost.tickNanos);
    }
};

double Micros(std::int64_t nanos) {
    return static_cast<double>(nanos) / 1000.0;
}

double Ratio(std::int64_t later, std::int64_t earlier) {
    return earlier > 0 ? static_cast<double>(later) / static_cast<double>(earlier) : 0.0;
}

void PrintComparison(const char* what, long records, const std::vector<std::int64_t>& first,
                     const std::vector<std::int64_t>& last) {
    const std::int64_t early = bench::Median(first);
    const std::int64_t late = bench::Median(last);
    std::printf("%s, median in the first %ld records: %.2f us\n", what, records, Micros(early));
    std::printf("%s, median in the last %ld records: %.2f us\n", what, records, Micros(late));
    std::printf("%s, ratio last/first: %.3f\n", what, Ratio(late, early));
}

class LongRun {
public:
    explicit LongRun(long records)
        : m_records(records), m_sampleRecords(std::min(records, kSampleRecords)) {
        m_dlg.Create();
        m_dlg.show();
        m_first.Reserve(m_sampleRecords * kTicksPerRecord);
        m_last.Reserve(m_sampleRecords * kTicksPerRecord + 1);
    }

    // OPEN, then the identification and read-back chain, tick by tick.
    bool Connect() {
        m_dlg.m_strPort = m_instrument.Port();
        m_dlg.OnButtonOpen();
        if (!m_dlg.m_pCom->IsOpen())
            return Fail("the port did not open");
        // Ticks come from here only: the real timer would add ticks the replay does not expect.
        m_dlg.KillTimer(1);
        for (int n = 0; n < kMostReadbackTicks && m_dlg.m_nReadbackStep < ReadbackStep::Over; ++n)
            Tick();
        if (m_dlg.m_strDeviceId.empty() || m_dlg.m_nReadbackStep < ReadbackStep::Over)
            return Fail("the instrument was not identified and read back");
        return true;
    }

    // START with interval polling on and no measure time (the test goes on until STOP), then
    // every tick up to the one that takes the last record's reply.
    bool Run() {
        std::string endless = ":MTIMER 0";
        m_dlg.SendCommand(endless, 0);
        m_dlg.CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 1);
        m_dlg.SetDlgItemText(IDC_EDIT_INTERVAL, "1");
        Exchange();
        m_baselineKib = bench::PeakResidentKib();
        const auto started = std::chrono::steady_clock::now();

        m_dlg.OnButtonStart();
        Exchange();
        const long lastTick = m_records * kTicksPerRecord + 1;
        const long lateFrom = (m_records - m_sampleRecords) * kTicksPerRecord;
        for (long tick = 1; tick <= lastTick; ++tick) {
            const TickCost cost = Tick();
            if (tick <= m_sampleRecords * kTicksPerRecord)
                m_first.Add(cost);
            if (tick > lateFrom)
                m_last.Add(cost);
            if (tick % (kProgressRecords * kTicksPerRecord) == 0)
                std::fprintf(stderr, "%ld records\n", tick / kTicksPerRecord);
        }
        m_wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        const long lines = std::count(m_dlg.m_strTestText.begin(), m_dlg.m_strTestText.end(), '\n');
        if (lines != m_records || m_dlg.m_nRecordCount != m_records || !m_dlg.m_bMeasuring)
            return Fail("the run did not take every record (" + std::to_string(lines) + " lines)");
        if (!m_services.messages.empty())
            return Fail("a message box came up: " + m_services.messages.front());
        return true;
    }

    void Report() const {
        const long peakKib = bench::PeakResidentKib();
        const auto textBytes = static_cast<long>(m_dlg.m_strTestText.size());
        const int lines = m_dlg.m_editTest->LineCount();
        std::printf("records: %ld at interval 1 s, %ld ticks\n", m_records,
                    m_records * kTicksPerRecord + 1);
        PrintComparison("tick CPU", m_sampleRecords, m_first.ticks, m_last.ticks);
        PrintComparison("record tick CPU (adds and shows a record)", m_sampleRecords,
                        m_first.recordTicks, m_last.recordTicks);
        PrintComparison("window events CPU before a tick", m_sampleRecords, m_first.events,
                        m_last.events);
        std::printf("peak resident memory before the run: %ld KiB\n", m_baselineKib);
        std::printf("peak resident memory after the run: %ld KiB\n", peakKib);
        std::printf("Test panel text: %ld bytes (m_strTestText), %d lines (view)\n", textBytes,
                    lines);
        std::printf("memory growth / text size: %.2f (goal: at most 3)\n",
                    static_cast<double>(peakKib - m_baselineKib) * 1024.0 /
                        static_cast<double>(std::max(textBytes, 1L)));
        std::printf("wall time of the run: %.1f s\n", m_wallSeconds);
    }

private:
    TickCost Tick() {
        TickCost cost{};
        const std::int64_t start = bench::ThreadCpuNanos();
        QCoreApplication::processEvents();
        const std::int64_t eventsDone = bench::ThreadCpuNanos();
        const std::size_t textBefore = m_dlg.m_strTestText.size();
        m_dlg.OnTimer(1);
        const std::int64_t tickDone = bench::ThreadCpuNanos();
        cost.eventNanos = eventsDone - start;
        cost.tickNanos = tickDone - eventsDone;
        cost.addedRecord = m_dlg.m_strTestText.size() != textBefore;
        m_now += kTickPeriod;
        Exchange();
        return cost;
    }

    void Exchange() { m_instrument.Exchange(m_now); }

    static bool Fail(const std::string& why) {
        std::fprintf(stderr, "long_run: %s\n", why.c_str());
        return false;
    }

    long m_records;
    long m_sampleRecords;
    bench::BenchServices m_services;
    bench::SteppedInstrument m_instrument;
    CKestoDlg m_dlg;
    sim::Millis m_now{0};
    Sample m_first;
    Sample m_last;
    long m_baselineKib = 0;
    double m_wallSeconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::optional<long> records =
        bench::CountOption(argc, argv, "--records", kDefaultRecords, kMostRecords);
    if (!records) {
        std::fprintf(stderr, "usage: long_run [--records N], N from 1 to %ld\n", kMostRecords);
        return 2;
    }
    bench::BenchApplication application(argc, argv);
    LongRun run(*records);
    if (!run.Connect() || !run.Run())
        return 1;
    run.Report();
    return 0;
}
