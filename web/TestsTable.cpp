/*
 * Writes a list of tests as one HTML table with a row for each pair of test and comparison.
 * TestsTable makes the head and joins the rows, and TestRowHtml fills a row from an array of
 * finished cells. The two agree by position only: a column added to the head needs its cell at the
 * same place in the array.
 */
#include "web/TestsTable.h"

#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "history/Correction.h"
#include "history/RecordKeys.h"
#include "web/HtmlText.h"
#include "web/PageLinks.h"

namespace {

QString TestRowHtml(const StoredTest& test, const Comparison& comparison) {
    const TestConditions& c = test.conditions;
    const TestFigures& f = test.figures;
    // Without a change to show, the test is either the baseline itself or one whose point has
    // none.
    const std::string change = comparison.fromBaseline
                                   ? NumberOrNone(comparison.fromBaseline->r1minPercent, "%+.0f %%")
                               : comparison.baselineInUse ? std::string("baseline")
                                                          : std::string(kNoBaselineOfPoint);
    // The cells are joined as markup, so plain text is escaped here, while the links and the flag
    // are HTML already.
    const QString cells[] = {
        TestLink(test.id, HtmlEscaped(DateText(test.startWallMs))),
        HtmlEscaped(test.place ? test.place->point : std::string()),
        HtmlEscaped(KeyOf(c.purpose)),
        HtmlEscaped(NumberOrNone(c.testVolts, "%.0f V")),
        HtmlEscaped(NumberOrNone(c.ambientC, "%.1f °C")),
        HtmlEscaped(NumberOrNone(c.insulationC, "%.1f °C")),
        HtmlEscaped(OhmsOrNone(f.r1min)),
        HtmlEscaped(OhmsOrNone(f.r1minCorrected)),
        HtmlEscaped(RatioOrNone(f.dar, kDarRatio)),
        HtmlEscaped(RatioOrNone(f.pi, kPiRatio)),
        HtmlEscaped(VerdictWord(f.acceptance.verdict)),
        HtmlEscaped(change),
        comparison.belowBaseline ? QStringLiteral("<span class=\"flag\">⚑ below baseline</span>")
                                 : QString(),
        ReportLink(test.id),
    };
    // The row's class follows the mark on the test itself, whereas the word "baseline" in its cell
    // follows the comparison.
    QString html =
        test.baselineMarked ? QStringLiteral("<tr class=\"baseline\">") : QStringLiteral("<tr>");
    for (const QString& cell : cells)
        html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
    return html + QStringLiteral("</tr>");
}

} // namespace

QString TestsTable(const std::vector<StoredTest>& tests,
                   const std::vector<Comparison>& comparisons) {
    // The head names one temperature for the corrected column, taken from the last test. back()
    // may not be called on an empty vector, so an empty table uses the constant.
    const double reference =
        tests.empty() ? kMachineReferenceC : tests.back().figures.correction.referenceC;
    // arg writes a double in its short form: 40.0 gives "R 1 min at 40 °C".
    QString html =
        QStringLiteral(
            "<table class=\"tests\"><thead><tr><th>Date</th><th>Point</th><th>Purpose</th>"
            "<th>Voltage</th><th>Ambient</th><th>Insulation</th><th>R 1 min</th>"
            "<th>R 1 min at %1 °C</th><th>DAR</th><th>PI</th><th>Verdict</th><th>From baseline</th>"
            "<th></th><th>Report</th></tr></thead><tbody>")
            .arg(reference);
    // Stops at the shorter vector: three tests with two comparisons give two rows.
    for (std::size_t i = 0; i < tests.size() && i < comparisons.size(); ++i)
        html += TestRowHtml(tests[i], comparisons[i]);
    return html + QStringLiteral("</tbody></table>");
}
