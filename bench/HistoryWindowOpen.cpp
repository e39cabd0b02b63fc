// What opening an asset in the History window costs: the help text below says what it
// measures.

#include "BenchFigures.h"
#include "app/HistoryWindow.h"
#include "engine/Format.h"
#include "history/SampleTests.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Times how long a real HistoryWindow takes to show one asset, on SQLite and then on PostgreSQL.
// OpenAssetMs does the whole job for a given location: it fills a fresh history, shows the window,
// warms it up with one untimed showing and returns the median of the timed ones. main supplies the
// two locations and reports only when both gave a time.
constexpr const char* kHelp = R"(usage: history_window

What opening an asset in the History window costs: the asset's tests read from the history,
the table filled and the trend plot drawn, for an asset of 100 tests of 600 readings, on
SQLite and on PostgreSQL (a server of its own). The window is drawn on the offscreen
platform unless QT_QPA_PLATFORM says otherwise. No options but --help (this text).

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: sqlite_open_asset_window_ms and postgres_open_asset_window_ms.
Goal: at most 100 ms.
Exit status: 0 it ran or --help; 1 a history could not be made or read; 2 a usage error.
)";

constexpr int kTests = 100;
constexpr int kReadings = 600;
// The report's row labels spell out the median of 20 as text, so they have to be changed along
// with this.
constexpr int kRounds = 20;
constexpr double kOtherReferenceC = 20;
const char kAsset[] = "M7-PUMP";

// The median time, in ms, of showing the asset in a shown window: the first showing (a cold
// start of the window's plots) is left out.
std::optional<double> OpenAssetMs(const std::string& location, const char* name) {
    HistoryStore store;
    if (!store.Open(location)) {
        std::fprintf(stderr, "%s: %s\n", name, store.Error().detail.c_str());
        return std::nullopt;
    }
    // The tests lie 30 days apart, so the plotted trend spans 99 * 30 = 2,970 days. The LL keeps
    // the product in 64 bits.
    for (int n = 0; n < kTests; ++n)
        if (!store.StoreTest(
                FullRecord(kAsset),
                SampleRun(Format("open-%03d", n), kReadings, kSampleStartMs + n * 30LL * 86400000),
                kOtherReferenceC)) {
            std::fprintf(stderr, "%s: %s\n", name, store.Error().detail.c_str());
            return std::nullopt;
        }
    // Declared after the store it points to, so that it is destroyed first.
    HistoryWindow window(&store, HistorySettings{}, QString(), nullptr);
    window.show();
    QApplication::processEvents();
    window.ShowAsset(kAsset);
    std::vector<std::int64_t> nanos;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        window.ShowAsset(kAsset);
        // Inside the timed span on purpose: painting that Qt has queued is done here, and would
        // otherwise be missing from the figure.
        QApplication::processEvents();
        nanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    }
    return static_cast<double>(bench::Median(nanos)) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(argc, argv, kHelp, {}))
        return *exit;
    // Has to be set before QApplication is constructed, which picks the platform then. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Follows QApplication, which adopts the environment's locale on Unix, so that figures are
    // printed with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    TempDir folder;
    const std::optional<double> sqlite =
        OpenAssetMs((folder.path() / "history.sqlite").string(), "SQLite");
    std::optional<double> postgres;
    try {
        PostgresServer server;
        // The store and the window are gone when OpenAssetMs returns, before the server goes out
        // of scope.
        postgres = OpenAssetMs(server.CreateDatabase("history"), "PostgreSQL");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "PostgreSQL: %s\n", error.what());
    }
    // Either failure has already been explained on standard error.
    if (!sqlite || !postgres)
        return 1;

    bench::Report report("history_window");
    report.Row("asset", Format("%d tests of %d readings", kTests, kReadings));
    report.Row("open an asset: tests read, table and plot (SQLite, median of 20)",
               Format("%.2f ms", *sqlite), "at most 100 ms");
    report.Row("open an asset: tests read, table and plot (PostgreSQL, median of 20)",
               Format("%.2f ms", *postgres), "at most 100 ms");
    report.Value("sqlite_open_asset_window_ms", *sqlite, 2);
    report.Value("postgres_open_asset_window_ms", *postgres, 2);
    report.Print();
    return 0;
}
