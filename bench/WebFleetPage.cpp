// What kesto-web's fleet page costs: the help text below says what it measures.

#include "bench/BenchFigures.h"
#include "bench/FleetHistory.h"
#include "engine/Format.h"
#include "support/TempDir.h"
#include "web/HttpClient.h"
#include "web/WebProcess.h"

#include <QCoreApplication>
#include <chrono>
#include <clocale>
#include <cstdio>

namespace {

// Stores a history in a SQLite file, starts kesto-web as a process of its own over it and times
// requests for the page from here. Each round changes the history through a FleetChanger on the
// same file, asks for the page, then asks again with no change between, which gives one time for a
// page made anew and one for the page kept. Answers are checked by Whole before their times count,
// and a failed step ends the program with 1 instead of printing figures.
constexpr const char* kHelp = R"(usage: web_fleet_page [--assets N] [--tests N]

What kesto-web's fleet page (/) costs over a history of 1,000 assets of 10 tests each on SQLite
(stored first: 20 to 35 s): the time from sending the request to the last byte of the answer,
on a connection of its own each time, as kesto-web runs as a process over the history, 20
times after a first one. kesto-web keeps the page while the history does not change: before
each timed page the history changes (a baseline marked, untimed), so that the page is made
anew; the page asked again right after is the one kept, timed too.

Options:
  --assets N       the assets of the history (default 1,000)
  --tests N        each asset's tests (default 10)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: fleet_page_first_ms, fleet_page_ms_median and
fleet_page_ms_max (made anew), fleet_page_kept_ms_median, fleet_page_kib.
Goal: at most 100 ms for a page made anew.
Exit status: 0 it ran or --help; 1 the history or kesto-web could not be made or started;
2 a usage error.
)";

constexpr int kTimedRounds = 20;
// Printed beside the figures; a slower page does not change the exit status.
constexpr double kGoalMs = 100;

// Keeps the answer with its time, so that it can be checked after the clock has stopped.
struct PageTimed {
    HttpAnswer answer;
    double ms = 0;
};

// Elapsed time, because the page is made in another process, whose work this thread's CPU clock
// would not show. A failed request gets a time too, so callers pass the result to Whole before
// using it.
PageTimed TimedFleetPage(quint16 port) {
    const auto start = std::chrono::steady_clock::now();
    PageTimed timed{Get(port, "/"), 0};
    timed.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

// Whether the page is whole: answered, and with the row of the asset listed last by ID.
bool Whole(const PageTimed& page, const std::string& lastAssetId) {
    // The status alone would let a page cut short through; the last asset's ID is missing from
    // such a page.
    if (page.answer.status == 200 && page.answer.body.find(lastAssetId) != std::string::npos)
        return true;
    std::fprintf(stderr, "the fleet page came with status %d and %zu bytes\n", page.answer.status,
                 page.answer.body.size());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit =
            bench::HelpOrUsageError(argc, argv, kHelp, {{"--assets", true}, {"--tests", true}}))
        return *exit;
    QCoreApplication application(argc, argv);
    // After the application object, whose constructor takes the locale from the environment on
    // Unix; the printed figures need a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    const std::optional<bench::FleetShape> shape = bench::FleetShapeOf(argc, argv);
    if (!shape)
        return bench::UsageError(kHelp);
    // Declared before the server and the changer, so it is destroyed after them and the database
    // file outlasts both.
    TempDir folder;
    const std::string file = (folder.path() / "history.sqlite").string();
    const std::optional<bench::FleetHistory> history = bench::StoreFleetHistory(file, *shape);
    if (!history)
        return 1;
    // The history is stored in full before the server starts on it. Port 0 is how a failed start
    // shows, with the reason in started().
    const WebProcess web(file, folder.path().string());
    if (web.port() == 0) {
        std::fprintf(stderr, "kesto-web did not start: %s\n", web.started().c_str());
        return 1;
    }

    // The first page also warms the database's pages and the server's code: not timed.
    const PageTimed first = TimedFleetPage(web.port());
    // Needs at least one asset, as back() on an empty list is undefined.
    if (!Whole(first, history->assetIds.back()))
        return 1;
    bench::FleetChanger changer(*history);
    if (!changer.Open(file))
        return 1;
    std::vector<double> ms;
    std::vector<double> keptMs;
    for (int round = 0; round < kTimedRounds; ++round) {
        // Has to succeed before the first request of the round: without a change, the kept page
        // would be timed as one made anew.
        if (!changer.Change())
            return 1;
        const PageTimed page = TimedFleetPage(web.port());
        const PageTimed kept = TimedFleetPage(web.port());
        // Both are checked before either time is stored, so that a quick error answer cannot pull
        // a median down.
        if (!Whole(page, history->assetIds.back()) || !Whole(kept, history->assetIds.back()))
            return 1;
        ms.push_back(page.ms);
        keptMs.push_back(kept.ms);
    }
    // Quantile 0.5 is the median of the rounds and 1.0 the slowest of them. The first page is in
    // neither.
    const double medianMs = bench::Quantile(ms, 0.5);
    const double maxMs = bench::Quantile(ms, 1.0);
    const double keptMedianMs = bench::Quantile(keptMs, 0.5);
    // The body of the first page, without its headers: 204,800 bytes would be 200 KiB.
    const double pageKib = static_cast<double>(first.answer.body.size()) / 1024;

    bench::Report report("web_fleet_page");
    report.Row("history (SQLite)", bench::FleetText(*shape));
    report.Row("fleet page, the first", Format("%.1f ms", first.ms));
    report.Row(Format("fleet page made anew, to its last byte: median of %d", kTimedRounds),
               Format("%.1f ms", medianMs), Format("at most %.0f ms", kGoalMs));
    report.Row(Format("fleet page made anew, to its last byte: slowest of %d", kTimedRounds),
               Format("%.1f ms", maxMs), Format("at most %.0f ms", kGoalMs));
    report.Row(Format("the page kept, asked again: median of %d", kTimedRounds),
               Format("%.1f ms", keptMedianMs));
    report.Row("fleet page size", Format("%.0f KiB", pageKib));
    report.Value("fleet_assets", shape->assets, 0);
    report.Value("fleet_tests_per_asset", shape->testsPerAsset, 0);
    report.Value("fleet_page_first_ms", first.ms, 1);
    report.Value("fleet_page_ms_median", medianMs, 1);
    report.Value("fleet_page_ms_max", maxMs, 1);
    report.Value("fleet_page_goal_ms", kGoalMs, 0);
    report.Value("fleet_page_kept_ms_median", keptMedianMs, 1);
    report.Value("fleet_page_kib", pageKib, 0);
    report.Print();
    return 0;
}
