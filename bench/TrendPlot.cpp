// What the Trend window costs while a long run goes on: the help text below says what it
// measures.

#include "app/TrendWindow.h"
#include "bench/BenchSupport.h"
#include "engine/Format.h"
#include "engine/RunRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Feeds a RunRecorder made-up readings on clocks it sets itself and measures what a TrendWindow
// over that recorder needs to draw them. TrendBench holds the recorder and window; main fills the
// run, then takes the first draw, the updates, the redraws and the flood from the same growing
// run. Draws are timed as this thread's CPU by calling UpdateNow directly, while the flood runs in
// real time through the event loop and counts draws instead.
constexpr const char* kHelp = R"(usage: trend_plot [--points N]

What the Trend window costs while a long run goes on: one update of the plot and table once
the run holds 100,000 readings (a new reading added, then drawn), a full redraw of all of
them, and how many draws a flood of changes leads to (a reading every millisecond for two
seconds; they are coalesced to at most ten a second). Offscreen unless QT_QPA_PLATFORM says
otherwise.

Options:
  --points N       the readings the run holds first (default 100,000)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: first_draw_ms, update_ms (median of 200), redraw_ms and
flood_draws.
Goals: an update within 5 ms; at most 21 draws in the two seconds of the flood.
Exit status: 0 it ran or --help; 1 no folder for its files; 2 a usage error.
)";

constexpr long kDefaultPoints = 100000;
// Keeps the reading numbers, which AddSecond casts to int, far from overflow even with the updates
// and the flood added.
constexpr long kMostPoints = 10'000'000;
constexpr int kUpdates = 200;
constexpr int kRedraws = 20;
constexpr int kFloodMs = 2000;

using namespace std::chrono_literals;

double Millis(std::int64_t nanos) {
    return static_cast<double>(nanos) / 1e6;
}

// Insulation that climbs towards 10 GΩ, as the simulator's does.
double Ohms(double seconds) {
    // Starts at 2e9 for 0 s, is about 7.06e9 at 200 s and flattens out below 1e10.
    return 1e10 * (1 - 0.8 * std::exp(-seconds / 200));
}

// Owns the clocks, the recorder with its one run, and the window drawing it. The window is shown
// at a fixed size, so that the drawn area is the same for every measurement.
class TrendBench {
public:
    explicit TrendBench(const std::string& journalFolder) : m_window(m_runs, nullptr) {
        m_runs.SetJournalFolder(journalFolder);
        m_window.resize(1000, 620);
        m_window.show();
        m_runs.Begin(
            {.instrument = "ST5520_000123", .interval = 1, .upperOhms = {}, .lowerOhms = {}});
    }

    // One second of the run: a voltage and a reading, as the controller hands them over.
    void AddSecond() {
        // The clocks move before the recorder is called, so that it finds the new second on them.
        // The first reading is number 1, and asking and taking use the same number. The text for
        // second 1 is "2.040E+09".
        ++m_second;
        m_services.monotonic = std::chrono::seconds(m_second);
        m_services.wallClock += 1s;
        m_runs.VoltageTaken(500.0);
        m_runs.ResultAsked(static_cast<int>(m_second));
        char text[32];
        std::snprintf(text, sizeof text, "%.3E", Ohms(static_cast<double>(m_second)));
        m_runs.ResultTaken(static_cast<int>(m_second), text, true);
    }

    std::int64_t TimedUpdate() {
        const std::int64_t start = bench::ThreadCpuNanos();
        m_window.UpdateNow();
        return bench::ThreadCpuNanos() - start;
    }

    std::int64_t TimedRedraw() {
        // Run 0 is the one begun in the constructor. The first, untimed update draws the window
        // without it, so that the timed one has to bring all its points back.
        m_window.SetRunShown(0, false);
        m_window.UpdateNow();
        m_window.SetRunShown(0, true);
        return TimedUpdate();
    }

    // Readings every millisecond for a while, the event loop running between them.
    int DrawsDuringFlood() {
        // The count includes earlier draws, so the flood's share is a difference.
        const int before = m_window.ReplotCount();
        QElapsedTimer elapsed;
        elapsed.start();
        // Real milliseconds, while each pass moves the run's own clock by a second. A pass lasts
        // at least 1 ms, so about 2,000 readings are the most that fit.
        while (elapsed.elapsed() < kFloodMs) {
            AddSecond();
            QCoreApplication::processEvents();
            // processEvents returns early when nothing is waiting, so it is called again until the
            // millisecond is over. That lets timers that are due fire between readings.
            const auto until = std::chrono::steady_clock::now() + 1ms;
            while (std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return m_window.ReplotCount() - before;
    }

private:
    FakeServices m_services; // clocks the benchmark sets: a second per reading
    // Declared before m_window, which is built from it; destruction runs in reverse, so the window
    // goes first.
    RunRecorder m_runs;
    TrendWindow m_window;
    long m_second = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit =
            bench::HelpOrUsageError(argc, argv, kHelp, {{"--points", true}}))
        return *exit;
    const std::optional<long> points =
        bench::CountOption(argc, argv, "--points", kDefaultPoints, kMostPoints);
    if (!points)
        return bench::UsageError(kHelp);
    bench::BenchApplication application(argc, argv);
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/kesto-trend-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    {
        // The inner block destroys the window and recorder before their folder is removed below.
        TrendBench bench(folder);
        for (long n = 0; n < *points; ++n)
            bench.AddSecond();
        const std::int64_t first = bench.TimedUpdate();

        std::vector<std::int64_t> updates;
        for (int n = 0; n < kUpdates; ++n) {
            // Added outside the timing: the figure is the drawing alone.
            bench.AddSecond();
            updates.push_back(bench.TimedUpdate());
        }
        std::vector<std::int64_t> redraws;
        for (int n = 0; n < kRedraws; ++n)
            redraws.push_back(bench.TimedRedraw());
        // Last, because it adds a number of readings that varies with the machine, which would
        // change the run the other figures are taken on.
        const int draws = bench.DrawsDuringFlood();

        const double update = Millis(bench::Median(updates));
        const double redraw = Millis(bench::Median(redraws));
        bench::Report report("trend_plot");
        report.Row("points in the run",
                   Format("%ld readings and %ld voltages", *points + kUpdates, *points + kUpdates));
        report.Row("first draw of all points", Format("%.2f ms", Millis(first)));
        report.Row(Format("plot update (one reading added, then drawn), median of %d", kUpdates),
                   Format("%.2f ms", update), "at most 5 ms");
        report.Row(Format("full redraw of every point, median of %d", kRedraws),
                   Format("%.2f ms", redraw));
        // The limit is 2000 / 100 + 1 = 21: one draw per 100 ms and one at the start.
        report.Row(Format("draws during %.1f s of a reading every millisecond", kFloodMs / 1000.0),
                   Format("%d", draws), Format("at most %d: ten a second", kFloodMs / 100 + 1));
        report.Value("points", static_cast<double>(*points + kUpdates), 0);
        report.Value("first_draw_ms", Millis(first), 2);
        report.Value("update_ms", update, 2);
        report.Value("redraw_ms", redraw, 2);
        report.Value("flood_draws", draws, 0);
        report.Print();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
