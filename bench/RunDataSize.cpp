// What the run data costs on its own: the help text below says what it measures.

#include "bench/BenchFigures.h"
#include "engine/Format.h"
#include "engine/RunData.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Fills one Run in memory with made-up records and voltage samples, reading the heap and the
// thread's CPU clock around the appends, then times a walk and random reads over the filled run.
// Record derives its values from the index and a drawn jitter, and the generators have fixed
// seeds, so the same options give the same data. The reads come last because they need the whole
// run in place.
constexpr const char* kHelp = R"(usage: run_data [--records N] [--jitter-us N]

What the run data costs on its own, without the window, the line or the Test panel: a run as
the recorder keeps it, one record and one voltage sample a second, taken on a timer that fires
up to a few milliseconds early or late, the readings rising through the decades as an
insulation's do. The heap the records take and the heap the samples take are counted apart
(glibc's count of the bytes handed out), then the CPU to append a record, to walk the records
and to read one at a random place. Seconds.

Options:
  --records N      the records of the run (default 1,000,000)
  --jitter-us N    how far the timer strays either way, in µs (default 5,000: the 5 % a coarse
                   timer of 100 ms allows)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: record_bytes and sample_bytes (heap per record and per voltage
sample), append_ns, walk_ns and random_read_ns (CPU per record). No goal: a figure to compare.
Exit status: 0 it ran or --help; 2 a usage error.
)";

using bench::Grouped;

constexpr std::int64_t kStartWallMs = 1625303107000; // 2021-07-03 09:05:07 UTC
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kSampleOffset = 600'000'000; // ns: the voltage is asked at 0.6 s
// Independent of --records: with the default million records, at most a tenth of them are read.
constexpr long kRandomReads = 100'000;
// The batch vectors get their room in the first round, and clear() keeps it, so making later
// batches hardly disturbs the heap.
constexpr long kBatch = 1'000;

// Of use as a difference between two calls, not by itself. It is signed because a step may free
// more than it takes. mallinfo2 counts in size_t, so large runs do not overflow it as they would
// mallinfo's int.
std::int64_t HeapBytes() {
    return static_cast<std::int64_t>(mallinfo2().uordblks);
}

// Both ends are included and `jitter` must not be negative. With 5,000,000 ns, one second becomes
// 995,000,000 to 1,005,000,000 ns. The draw advances the shared generator, so the order of calls
// decides the data.
std::int64_t Jittered(std::int64_t nanoseconds, std::int64_t jitter, std::mt19937_64& random) {
    return nanoseconds + std::uniform_int_distribution<std::int64_t>(-jitter, jitter)(random);
}

double Seconds(std::int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e9;
}

// Record `n` (from 0) of a run whose resistance rises from 1 GΩ over the minutes.
RunRecord Record(long n, std::int64_t jitter, std::mt19937_64& random) {
    // The jitter is put on the ideal time, not on the previous record's, so errors do not add up
    // over a long run.
    const std::int64_t nanoseconds = Jittered((n + 1) * kNanosecondsPerSecond, jitter, random);
    // n = 0 gives 1e9 and n = 60 gives 1e9 * (1 + ln 2), about 1.693e9.
    const double ohms = 1e9 * (1 + std::log1p(static_cast<double>(n) / 60.0));
    RunRecord record;
    record.number = static_cast<int>(n + 1);
    record.seconds = Seconds(nanoseconds);
    // Whole milliseconds, the rest cut off: 1,003,456,789 ns adds 1,003.
    record.wallMs = kStartWallMs + nanoseconds / 1'000'000;
    record.text = Format("%.3E", ohms);
    // Read back from the text, so that the number carries the same rounding: "1.693E+09" becomes
    // 1,693,000,000. The text must therefore be set first.
    record.ohms = std::strtod(record.text.c_str(), nullptr);
    record.volts = static_cast<float>(500.0);
    return record;
}

double NanosEach(std::int64_t nanos, long count) {
    return static_cast<double>(nanos) / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(
            argc, argv, kHelp, {{"--records", true}, {"--jitter-us", true}}))
        return *exit;
    const auto records = bench::CountOption(argc, argv, "--records", 1'000'000, 100'000'000);
    // At 500,000 µs either way, neighbouring records one second apart can at most meet, so their
    // times never run backwards.
    const auto jitterUs = bench::CountOption(argc, argv, "--jitter-us", 5'000, 500'000);
    if (!records || !jitterUs)
        return bench::UsageError(kHelp);
    const std::int64_t jitter = *jitterUs * 1000;
    std::mt19937_64 random(20210703);

    // Made a batch at a time, so that only the appending is timed and counted.
    Run run;
    std::int64_t appendNanos = 0;
    std::int64_t recordBytes = 0;
    std::int64_t sampleBytes = 0;
    std::vector<RunRecord> batch;
    std::vector<VoltageSample> samples;
    for (long first = 0; first < *records; first += kBatch) {
        batch.clear();
        samples.clear();
        // The last batch may be short: 2,500 records are made as 1,000, 1,000 and 500.
        for (long n = first; n < std::min(first + kBatch, *records); ++n) {
            batch.push_back(Record(n, jitter, random));
            // Sample n lies near n + 0.6 s, ahead of record n near n + 1 s. Its jitter is drawn
            // after the record's; swapping the two would change the data.
            samples.push_back(
                {Seconds(Jittered(n * kNanosecondsPerSecond + kSampleOffset, jitter, random)),
                 static_cast<float>(500.0)});
        }
        // The heap is read outside the CPU interval, so that counting it is not charged to the
        // appends. The reading between the two loops closes the records' share and opens the
        // samples', so nothing else may allocate there.
        const std::int64_t heapBefore = HeapBytes();
        const std::int64_t cpuBefore = bench::ThreadCpuNanos();
        for (const RunRecord& record : batch)
            run.records.push_back(record);
        appendNanos += bench::ThreadCpuNanos() - cpuBefore;
        const std::int64_t heapBetween = HeapBytes();
        for (const VoltageSample& sample : samples)
            run.volts.push_back(sample);
        recordBytes += heapBetween - heapBefore;
        sampleBytes += HeapBytes() - heapBetween;
    }

    std::int64_t start = bench::ThreadCpuNanos();
    double sum = 0;
    for (const RunRecord& record : run.records)
        sum += record.seconds;
    const std::int64_t walkNanos = bench::ThreadCpuNanos() - start;
    // A generator of its own, so the places drawn do not depend on how many numbers the filling
    // used up.
    std::mt19937_64 places(7);
    // The upper end is included, hence the minus one; the run must hold at least one record.
    std::uniform_int_distribution<std::size_t> place(0, run.records.size() - 1);
    start = bench::ThreadCpuNanos();
    // The time covers drawing the place as well as the read. It is divided by kRandomReads below,
    // not by the number of records.
    for (long n = 0; n < kRandomReads; ++n)
        sum += run.records[place(places)].seconds;
    const std::int64_t randomNanos = bench::ThreadCpuNanos() - start;

    const auto count = static_cast<double>(*records);
    bench::Report report("run_data");
    report.Row("run", Format("%s records and voltage samples, the timer straying up to ±%s µs",
                             Grouped(*records).c_str(), Grouped(*jitterUs).c_str()));
    report.Row("heap per record", Format("%.2f bytes", static_cast<double>(recordBytes) / count));
    report.Row("heap per voltage sample",
               Format("%.2f bytes", static_cast<double>(sampleBytes) / count));
    report.Row("CPU to append a record", Format("%.0f ns", NanosEach(appendNanos, *records)));
    report.Row("CPU to walk the records, per record",
               Format("%.0f ns", NanosEach(walkNanos, *records)));
    report.Row("CPU to read a record at a random place",
               Format("%.0f ns", NanosEach(randomNanos, kRandomReads)));
    report.Value("records", count, 0);
    report.Value("jitter_us", static_cast<double>(*jitterUs), 0);
    report.Value("record_bytes", static_cast<double>(recordBytes) / count, 2);
    report.Value("sample_bytes", static_cast<double>(sampleBytes) / count, 2);
    report.Value("append_ns", NanosEach(appendNanos, *records), 0);
    report.Value("walk_ns", NanosEach(walkNanos, *records), 0);
    report.Value("random_read_ns", NanosEach(randomNanos, kRandomReads), 0);
    report.Print();
    // The sum keeps the reads from being optimised away.
    return std::isfinite(sum) ? 0 : 1;
}
