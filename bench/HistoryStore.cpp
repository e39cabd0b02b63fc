// What the history store costs on SQLite and on PostgreSQL: the help text below says what it
// measures.

#include "history/HistoryStore.h"
#include "bench/BenchFigures.h"
#include "engine/Format.h"
#include "history/SampleTests.h"
#include "history/StoreLocation.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

// Fills a SQLite file and a PostgreSQL database with the same made-up tests and times the same
// operations on each. Measure does the whole sequence for one database: open, fill, time storing,
// listing and reading, check the counts, close, then ask for the size through a callback, since
// the two databases report it differently. main runs it for SQLite first, then PostgreSQL, and
// prints a report only when both gave figures.
constexpr const char* kHelp = R"(usage: history_store [--tests N] [--readings N]

What the history store costs on SQLite and on PostgreSQL side by side, each filled with the
tests of years: storing one more test of 600 readings (median of 20), opening an asset of 100
tests (what its history lists and plots: the tests' stored figures, no readings), reading one
test's readings back, and the disk each reading takes. The PostgreSQL server is one of its own,
with its usual settings (every commit reaches the disk), on a Unix socket. Some minutes.

Options:
  --tests N        the tests that fill each database (default 10,000, a hundred per asset)
  --readings N     each test's readings (default 600: ten minutes at one a second)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: for sqlite_ and postgres_, store_ms, open_asset_ms,
readings_ms, bytes_per_reading and fill_s.
Goals: at most 20 ms to store a test, at most 40 bytes a reading.
Exit status: 0 it ran or --help; 1 a database could not be filled; 2 a usage error.
)";

using Clock = std::chrono::steady_clock;

// Also the number of tests that Measure expects to find listed for the first asset.
constexpr int kTestsPerAsset = 100;
// The timed stores leave their tests in the database, so this number also enters the count of
// readings that the disk size is divided by.
constexpr int kTimedRounds = 20;
constexpr double kOtherReferenceC = 20;

// The results for one database: the fill is a single total, the three times in ms are medians over
// the timed rounds.
struct Figures {
    double fillSeconds = 0;
    double storeMs = 0;
    double openAssetMs = 0;
    double readingsMs = 0;
    double bytesPerReading = 0;
};

// Wall time on a steady clock, so that waiting for the disk or the server counts as well as
// computing.
std::int64_t NanosOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Runs the work kTimedRounds times and takes the median, which one slow round hardly moves.
// Whatever the work changes is changed that many times.
double MedianMs(const std::function<void()>& work) {
    std::vector<std::int64_t> nanos;
    for (int round = 0; round < kTimedRounds; ++round)
        nanos.push_back(NanosOf(work));
    return static_cast<double>(bench::Median(nanos)) / 1e6;
}

// Whole division puts consecutive tests on one asset: 0 to 99 on PLANT-0000, 250 on PLANT-0002.
std::string AssetOf(int test) {
    return Format("PLANT-%04d", test / kTestsPerAsset);
}

// Tests one a day per asset, in turns, as a plant's history grows.
bool Fill(HistoryStore& store, int tests, int readings, const char* name) {
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    for (int n = 0; n < tests; ++n) {
        // Each test starts a day after the one before. The LL matters: 10,000 days in milliseconds
        // is 864,000,000,000, far beyond a 32-bit int.
        const TestRun run =
            SampleRun(Format("fill-%06d", n), readings, kSampleStartMs + n * 86400000LL);
        if (!store.StoreTest(FullRecord(AssetOf(n)), run, kOtherReferenceC)) {
            std::fprintf(stderr, "%s: storing test %d failed: %s\n", name, n,
                         store.Error().detail.c_str());
            return false;
        }
        // The carriage return rewrites one line in place, which only makes sense on a terminal;
        // redirected output gets no progress.
        if (showProgress && n % 100 == 0)
            std::fprintf(stderr, "\r%s: %d of %d tests", name, n, tests);
    }
    if (showProgress)
        std::fprintf(stderr, "\r%s: %d tests stored\n", name, tests);
    return true;
}

// A figure from a connection of the benchmark's own.
double QueryNumber(const std::string& location, const char* sql) {
    // Stays 0 when the connection or the query fails.
    double value = 0;
    {
        const StoreLocation where = ParseStoreLocation(location);
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "figures");
        db.setUserName(where.user);
        db.setHostName(where.host);
        db.setDatabaseName(where.database);
        QSqlQuery query(db);
        if (db.open() && query.exec(sql) && query.next())
            value = query.value(0).toDouble();
    }
    // The connection may only be removed once no QSqlDatabase or QSqlQuery uses it, which is why
    // both live in the block above.
    QSqlDatabase::removeDatabase("figures");
    return value;
}

std::optional<Figures> Measure(const std::string& location, int tests, int readings,
                               const char* name, const std::function<double()>& bytesTaken) {
    Figures figures;
    HistoryStore store;
    if (!store.Open(location)) {
        std::fprintf(stderr, "%s: %s\n", name, store.Error().detail.c_str());
        return std::nullopt;
    }
    const auto fillStart = Clock::now();
    if (!Fill(store, tests, readings, name))
        return std::nullopt;
    figures.fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();

    int stored = 0;
    // Each round stores a test under a new name, timed-00 to timed-19. They go to an asset of
    // their own, so the listing timed next still finds only the filled tests.
    figures.storeMs = MedianMs([&] {
        store.StoreTest(FullRecord("BENCH-STORE"),
                        SampleRun(Format("timed-%02d", stored++), readings), kOtherReferenceC);
    });
    const std::string fullAsset = AssetOf(0);
    std::size_t listed = 0;
    figures.openAssetMs = MedianMs([&] { listed = store.Tests(fullAsset).size(); });
    const std::int64_t oneTest = store.Tests(fullAsset).front().id;
    std::size_t read = 0;
    figures.readingsMs = MedianMs([&] { read = store.Readings(oneTest).size(); });
    // Guards against timing an empty or partial result: with --tests 30 the first asset must list
    // 30 tests, with 10,000 it must list 100.
    if (listed != static_cast<std::size_t>(std::min(tests, kTestsPerAsset)) ||
        read != static_cast<std::size_t>(readings)) {
        std::fprintf(stderr, "%s: %zu tests listed, %zu readings read\n", name, listed, read);
        return std::nullopt;
    }
    store.Close(); // SQLite: the last connection's close moves the WAL into the file
    // By default (10,000 + 20) * 600 = 6,012,000 readings. The sum is made a double before the
    // multiplication, as the largest options would give about 10^11, too much for an int.
    const double allReadings = static_cast<double>(tests + kTimedRounds) * readings;
    // Must follow the close above, or the SQLite file could still lack what is in the WAL.
    figures.bytesPerReading = bytesTaken() / allReadings;
    return figures;
}

void Add(bench::Report& report, const char* name, const Figures& figures) {
    report.Row(Format("%s: filling", name), Format("%.0f s", figures.fillSeconds));
    report.Row(Format("%s: storing a test", name), Format("%.2f ms", figures.storeMs), "≤ 20 ms");
    report.Row(Format("%s: an asset's 100 tests", name), Format("%.2f ms", figures.openAssetMs));
    report.Row(Format("%s: a test's readings", name), Format("%.2f ms", figures.readingsMs));
    // The disk goal is stated for SQLite only; the PostgreSQL row shows its figure without one.
    report.Row(Format("%s: disk per reading", name), Format("%.1f bytes", figures.bytesPerReading),
               std::string(name) == "SQLite" ? "≤ 40 bytes" : "");
}

// The prefix is all that differs between the two databases' names, so both give the same set of
// values in the same order.
void Values(bench::Report& report, const char* prefix, const Figures& figures) {
    report.Value(Format("%s_store_ms", prefix), figures.storeMs, 2);
    report.Value(Format("%s_open_asset_ms", prefix), figures.openAssetMs, 2);
    report.Value(Format("%s_readings_ms", prefix), figures.readingsMs, 2);
    report.Value(Format("%s_bytes_per_reading", prefix), figures.bytesPerReading, 1);
    report.Value(Format("%s_fill_s", prefix), figures.fillSeconds, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit =
            bench::HelpOrUsageError(argc, argv, kHelp, {{"--tests", true}, {"--readings", true}}))
        return *exit;
    QCoreApplication application(argc, argv);
    // Must come after the application object, since Qt takes the locale from the environment on
    // Unix. Without it a decimal comma could get into the figures.
    std::setlocale(LC_NUMERIC, "C");
    const auto tests = bench::CountOption(argc, argv, "--tests", 10'000, 1'000'000);
    const auto readings = bench::CountOption(argc, argv, "--readings", 600, 100'000);
    if (!tests || !readings)
        return bench::UsageError(kHelp);
    const int testCount = static_cast<int>(*tests);
    const int readingCount = static_cast<int>(*readings);

    TempDir folder;
    const std::string file = (folder.path() / "history.sqlite").string();
    // Runs after Measure has closed its store. The whole file counts here, with every table and
    // index in it.
    const auto sqlite = Measure(file, testCount, readingCount, "SQLite", [&] {
        return static_cast<double>(std::filesystem::file_size(file));
    });
    std::optional<Figures> postgres;
    // A server that cannot be started or used leaves postgres empty, which ends in exit status 1
    // below.
    try {
        PostgresServer server;
        const std::string uri = server.CreateDatabase("history");
        postgres = Measure(uri, testCount, readingCount, "PostgreSQL", [&] {
            // Counts the readings table with its indexes and TOAST data, but no other table. The
            // server must still be up for this, so Measure is called within its scope.
            return QueryNumber(uri, "SELECT pg_total_relation_size('readings')");
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "PostgreSQL: %s\n", error.what());
    }
    // One database alone gives no report, so the line of values never comes out with half its
    // names.
    if (!sqlite || !postgres)
        return 1;

    bench::Report report("history_store");
    report.Row("databases",
               Format("%s tests of %d readings each, %d per asset",
                      bench::Grouped(testCount).c_str(), readingCount, kTestsPerAsset));
    Add(report, "SQLite", *sqlite);
    Add(report, "PostgreSQL", *postgres);
    report.Value("tests", testCount, 0);
    report.Value("readings", readingCount, 0);
    Values(report, "sqlite", *sqlite);
    Values(report, "postgres", *postgres);
    report.Print();
    return 0;
}
