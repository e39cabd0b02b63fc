// What writing the PDF report of a test of several measurements costs: the help text below
// says what it measures.

#include "BenchFigures.h"
#include "app/ProcedureReport.h"
#include "engine/Format.h"
#include "history/HistoryFixture.h"
#include "support/TempDir.h"

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds one test in memory, then has WriteProcedureReport write it eleven times to the same path
// in a temporary folder and prints what the calls took. The report data is made once and shared by
// all rounds, so making it is outside the clock. Options are settled before the QApplication
// exists, and the platform is chosen before it too, because Qt reads that setting while it is
// being constructed.
constexpr const char* kHelp = R"(usage: procedure_report

What writing the PDF report of a test of several measurements costs: six measuring points of
ten minutes of readings a second apart, each with its page and curve, then the test's figures
and verdict, drawn on the offscreen platform unless QT_QPA_PLATFORM says otherwise. The first
report, which loads the fonts, is shown apart from the median of the next ten. No options but
--help (this text).

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: procedure_report_first_ms and procedure_report_ms.
Goal: at most 1000 ms.
Exit status: 0 it ran or --help; 2 a usage error.
)";

using namespace history_fixture;

// The row label in main and the help text spell this count out as ten, so they change with it.
constexpr int kRounds = 10;
constexpr int kReadingInterval = 1;

// Pairs runs and records by index, so the fixture must give at least one record and no fewer
// records than runs. The asset is taken from the first record.
ProcedureReportData SixPointTest() {
    const Series test = ProcedureTest("six-points",
                                      {{"U-E", 1000, 800e6},
                                       {"V-E", 1000, 760e6},
                                       {"W-E", 1000, 180e6},
                                       {"U-V", 1000, 900e6},
                                       {"V-W", 1000, 880e6},
                                       {"W-U", 1000, 870e6}},
                                      kReadingInterval);
    ProcedureReportData data;
    data.asset = test.records.front().asset;
    // IDs count from 1: the run at index 0 is stored as 1, the sixth as 6.
    for (std::size_t n = 0; n < test.runs.size(); ++n)
        data.measurements.push_back(
            {StoredOf(static_cast<std::int64_t>(n + 1), test.records[n], test.runs[n]),
             test.runs[n].records});
    return data;
}

// Elapsed time, so waiting for the disk counts too. A failed write ends the process, so no caller
// gets a time for a report that was not written.
std::int64_t WriteNanos(const ProcedureReportData& data, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    if (!WriteProcedureReport(data, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(argc, argv, kHelp, {}))
        return *exit;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // On Unix, Qt's application constructor takes the locale from the environment, which could
    // print a decimal comma. Setting it back has to come after that.
    std::setlocale(LC_NUMERIC, "C");

    const ProcedureReportData data = SixPointTest();
    TempDir folder;
    const std::string path = (folder.path() / "procedure.pdf").string();
    // The first report also loads the fonts and warms the plots: it is shown on its own.
    const double firstMs = static_cast<double>(WriteNanos(data, path)) / 1e6;
    std::vector<std::int64_t> nanos;
    for (int round = 0; round < kRounds; ++round)
        nanos.push_back(WriteNanos(data, path));
    const double medianMs = static_cast<double>(bench::Median(nanos)) / 1e6;

    bench::Report report("procedure_report");
    report.Row("test", Format("%zu measuring points of %zu readings", data.measurements.size(),
                              data.measurements.front().readings.size()));
    report.Row("report written, the first in the process", Format("%.1f ms", firstMs),
               "at most 1000 ms");
    report.Row("report written (median of 10)", Format("%.1f ms", medianMs), "at most 1000 ms");
    report.Value("procedure_report_first_ms", firstMs, 1);
    report.Value("procedure_report_ms", medianMs, 1);
    report.Print();
    return 0;
}
