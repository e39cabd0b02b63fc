/*
 * Composes two reports, one for a single test and one for an asset's whole history, and writes
 * each to a path. The helpers turn figures and comparisons into HTML strings, and the two Write
 * functions add those and the plots to a ReportDocument block by block, then return the result of
 * its Write. In the history report, tests and comparisons are parallel lists: entry i of one
 * belongs to entry i of the other.
 */
#include "app/TestReport.h"

#include "app/FigureText.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/ReportBlocks.h"
#include "app/ReportDocument.h"

#include <qcustomplot.h>

namespace {

using namespace report_blocks;

// Tests per block of the asset report's table: a block never runs over a page.
constexpr std::size_t kTestsPerBlock = 24;

// No change means there was no earlier test to set this one against, which is put in words so that
// the row is never blank.
QString ChangeText(const std::optional<Change>& change) {
    if (!change)
        return ReportText("none to compare with");
    return ReportText("R at 1 min corrected %1, PI %2")
        .arg(PercentFigure(change->r1minPercent), PercentFigure(change->piPercent));
}

// share is a fraction, printed as a percentage: 0.5 gives 50 %. A missing baseline is asked about
// first, so it gets its own wording and not ChangeText's general one. The flag row appears only
// below the threshold, but the paragraph on the threshold is printed either way.
QString ComparisonBlock(const Comparison& comparison, double share) {
    Rows rows = {
        {ReportText("Change from the baseline"), comparison.NoBaseline()
                                                     ? ReportText("no baseline for this point")
                                                     : ChangeText(comparison.fromBaseline)},
        {ReportText("Change from the previous test"), ChangeText(comparison.fromPrevious)}};
    if (comparison.belowBaseline)
        rows.push_back(
            {ReportText("Flag"), QStringLiteral("<b>%1</b>")
                                     .arg(ReportText("R at 1 min corrected is below %1 % of the "
                                                     "baseline's")
                                              .arg(share * 100))});
    return Table(ReportText("Comparison"), rows) +
           QStringLiteral("<p>%1</p>")
               .arg(ReportText(
                        "The flag's threshold (%1 % of the baseline) is this program's setting, "
                        "not a figure of any standard.")
                        .arg(share * 100));
}

// Writes the tests from `from` up to but not including `to`, as a complete table with its own
// header row, so every block can be read alone. Both lists must reach at least `to`.
QString HistoryRows(const std::vector<StoredTest>& tests,
                    const std::vector<Comparison>& comparisons, std::size_t from, std::size_t to) {
    QString html =
        QStringLiteral("<table cellspacing=0 border=1 width=100% style=\"font-size: 8pt\"><tr>");
    // Widths in percent, so that dates and figures stay on one line.
    const std::pair<QString, int> columns[] = {{ReportText("Date"), 12},
                                               {ReportText("Purpose"), 12},
                                               {ReportText("Voltage"), 11},
                                               {ReportText("Temperature"), 13},
                                               {ReportText("R at 1 min"), 11},
                                               {ReportText("Corrected"), 12},
                                               {ReportText("PI"), 6},
                                               {ReportText("Verdict"), 9},
                                               {ReportText("From baseline"), 14}};
    // The widths add up to 100, so widening one column means narrowing another.
    for (const auto& [name, width] : columns)
        html += QStringLiteral("<th width=%1% style=\"font-size: 7.5pt\">%2</th>")
                    .arg(width)
                    .arg(name.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (std::size_t i = from; i < to; ++i) {
        const StoredTest& test = tests[i];
        const Comparison& comparison = comparisons[i];
        // A change from the baseline wins if there is one. Without it, baselineInUse decides
        // between the word "baseline" and the note that this point has none.
        QString change = comparison.fromBaseline
                             ? PercentFigure(comparison.fromBaseline->r1minPercent)
                         : comparison.baselineInUse ? ReportText("baseline")
                                                    : ReportText("no baseline for this point");
        // The closing paragraph of WriteAssetReport explains this mark; the two must use the same
        // sign.
        if (comparison.belowBaseline)
            change += QStringLiteral(" ⚑");
        // All nine values go in with one arg() call. Chained calls would search the text already
        // inserted, and a percent sign followed by a digit in it would be taken for a place.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td>%7</td><td>%8</td><td>%9</td></tr>")
                    .arg(DateFigure(test.startWallMs), PurposeText(test.conditions.purpose),
                         UnitFigure(test.conditions.testVolts, QStringLiteral("V")),
                         UnitFigure(test.conditions.insulationC, QStringLiteral("°C")),
                         OhmsFigure(test.figures.r1min), OhmsFigure(test.figures.r1minCorrected),
                         RatioFigure(test.figures.pi, kPiRatio),
                         VerdictText(test.figures.acceptance.verdict), change);
    }
    return html + QStringLiteral("</table>");
}

// Each test of several as a whole: its measurements' rows above judge each point alone.
QString TestsOfSeveralRows(const std::vector<StoredTest>& tests) {
    const std::vector<std::vector<const StoredTest*>> byTest = MeasurementsByTest(tests);
    // An empty string leaves out the heading as well, so a history of single measurements shows no
    // empty section.
    if (byTest.empty())
        return {};
    QString html =
        QStringLiteral("<h2>%1</h2><table cellspacing=0 border=1 width=100%><tr>"
                       "<th width=16%>%2</th><th width=18%>%3</th><th width=30%>%4</th>"
                       "<th>%5</th></tr>")
            .arg(ReportText("Tests of several measurements"), ReportText("Date"),
                 ReportText("Procedure"), ReportText("Verdict"), ReportText("Not measured"));
    // Each group becomes one row. The date and procedure are read from its first measurement,
    // which must exist and have a place; the verdict is worked out from the whole group.
    for (const std::vector<const StoredTest*>& measurements : byTest) {
        // Only the verdict and the points not measured are read: the flags' limits leave them.
        const ProcedureResult result = ResultOfStored(measurements, ProcedureLimits{});
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3, %4</td><td>%5</td></tr>")
                    .arg(DateFigure(measurements.front()->startWallMs),
                         Given(measurements.front()->place->procedure), VerdictText(result.verdict),
                         VerdictWhy(result), NotMeasuredText(result));
    }
    return html + QStringLiteral("</table>");
}

} // namespace

// QCustomPlot is a widget, so a QApplication must exist even when no window is shown. The
// comparison follows the run's own blocks, and the signature closes the report with the test's
// operator.
bool WriteTestReport(const TestReportData& data, const std::string& path) {
    ReportDocument report(ReportText("Insulation resistance test report"), NewReportId());
    report.AddHtml(Title(ReportText("Insulation resistance test report"), data.asset) +
                   AssetTable(data.asset));
    report.AddHtml(TestTable(ReportText("Test"), data.test) +
                   InstrumentTable(data.test, data.calibrationDue));
    QCustomPlot plot;
    AddRunBlocks(report, plot, kPlotHeightShare, data.asset, data.test, data.readings);
    report.AddHtml(ComparisonBlock(data.comparison, data.baselineShare));
    report.AddHtml(SignatureBlock(data.test.conditions.operatorName));
    return report.Write(path);
}

// The trend plot covers all the tests at once, while the table below it is split into blocks. With
// no tests the loop adds nothing, not even the "Tests" heading, but the trend section and the
// closing paragraphs still appear.
bool WriteAssetReport(const AssetReportData& data, const std::string& path) {
    ReportDocument report(ReportText("Insulation resistance history"), NewReportId());
    report.AddHtml(Title(ReportText("Insulation resistance history"), data.asset) +
                   AssetTable(data.asset));
    QCustomPlot plot;
    ShowTrend(PlotForPrint(plot), data.asset, data.tests);
    report.AddHtml(QStringLiteral("<h2>%1</h2>").arg(ReportText("Trend")));
    report.AddPlot(plot, kPlotHeightShare);
    // The heading goes with the first rows, never alone at the foot of a page.
    const QString heading = QStringLiteral("<h2>%1</h2>").arg(ReportText("Tests"));
    // With 50 tests the blocks are 0 to 24, 24 to 48 and 48 to 50, the end of each not included;
    // std::min keeps the last one within the list. Only the first block carries the heading.
    for (std::size_t from = 0; from < data.tests.size(); from += kTestsPerBlock)
        report.AddHtml((from == 0 ? heading : QString()) +
                       HistoryRows(data.tests, data.comparisons, from,
                                   std::min(from + kTestsPerBlock, data.tests.size())));
    report.AddHtml(TestsOfSeveralRows(data.tests));
    report.AddHtml(
        QStringLiteral("<p>%1</p>")
            .arg(ReportText(
                     "⚑: R at 1 min corrected below %1 % of the baseline's, a threshold that is "
                     "this program's setting, not a figure of any standard. Corrections to the "
                     "reference temperature use the approximation IEEE 43-2013 gives.")
                     .arg(data.baselineShare * 100)));
    // No name is passed, because each test has its own operator and the history as a whole has
    // none.
    report.AddHtml(SignatureBlock({}));
    return report.Write(path);
}
