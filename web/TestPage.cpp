/*
 * Builds the HTML of one test's page from data gathered beforehand. TestBody joins the sections in
 * page order, and TestPage sets them in the frame that takes the title and context. The record
 * sections are lists of names and values: their text is made plain and FieldList alone escapes it,
 * while links, the table and the chart are added as ready markup. What concerns a test of several
 * appears only when there are measurements.
 */
#include "web/TestPage.h"

#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/ProcedureResultOutput.h"
#include "history/RecordKeys.h"
#include "web/AssetPage.h"
#include "web/HtmlText.h"
#include "web/PageFrame.h"
#include "web/PageLinks.h"
#include "web/TestsTable.h"

#include <utility>

namespace {

using Field = std::pair<const char*, std::string>;

// Only the values are escaped. The title and the names go in as they are, so they have to be
// literals without markup characters, and in Latin-1 for QLatin1String; a value may hold any text,
// such as an operator's notes.
QString FieldList(const char* title, std::initializer_list<Field> fields) {
    QString html = QStringLiteral("<h2>%1</h2><dl class=\"record\">").arg(QLatin1String(title));
    for (const auto& [name, value] : fields)
        html +=
            QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(QLatin1String(name), HtmlEscaped(value));
    return html + QStringLiteral("</dl>");
}

// An empty optional is a third answer and must not be shown as "not met".
std::string MetText(const std::optional<bool>& met) {
    return met ? (*met ? "met" : "not met") : "not assessed";
}

QString VerdictSection(const StoredTest& test) {
    const Acceptance& a = test.figures.acceptance;
    const std::string verdict = VerdictWord(a.verdict) + NotAssessedNote(a);
    // Whatever is not IEEE 43 gets the NETA source here, so a further criterion would need a case
    // of its own.
    const bool ieee = a.criterion == Criterion::Ieee43;
    return FieldList(
        "Verdict",
        {{"Verdict", verdict},
         {"Criterion", CriterionName(a.criterion)},
         {"Source", ieee ? "IEEE 43-2013, minimum insulation resistance and polarisation index of "
                           "rotating machinery"
                         : "ANSI/NETA ATS and MTS, Table 100.1, minimum insulation resistance"},
         {"Minimum corrected R at 1 min", OhmsOrNone(a.minimumOhms)},
         {"R at 1 min", MetText(a.resistanceMet)},
         {"Minimum PI", a.piWaived ? std::string("waived (R at 1 min above 5,000 MΩ)")
                                   : NumberOrNone(a.minimumPi, "%.1f")},
         {"PI", MetText(a.piMet)},
         {"Test voltage the table asks", NumberOrNone(a.tableTestVolts, "%.0f V")}});
}

// The verdict of the test this measurement is one of.
QString TestOfSeveralSection(const std::vector<StoredTest>& measurements) {
    // front() needs at least one entry, which is why TestBody calls this only with measurements.
    // They all belong to one test, so the first entry is the one shown.
    const std::vector<TestOfSeveral> tests = TestsOfSeveral(measurements);
    const ProcedureResult& result = tests.front().second;
    std::string verdict = VerdictWord(result.verdict);
    if (result.verdict == Verdict::Incomplete)
        verdict += std::string(", ") + IncompleteWhy(result);
    // The plan is asked about first: without it, an empty list of missing measurements does not
    // prove that none is missing, so "none" is said only when the plan is known.
    return FieldList("Verdict of the test",
                     {{"Verdict", verdict},
                      {"Not measured", !result.planKnown            ? std::string("not known")
                                       : result.notMeasured.empty() ? std::string("none")
                                                                    : NotMeasuredText(result)}});
}

QString TestBody(const TestPageData& data) {
    const StoredTest& test = data.test;
    const TestConditions& c = test.conditions;
    const TestFigures& f = test.figures;
    const std::optional<Change>& change = data.comparison.fromBaseline;
    QString body =
        QStringLiteral("<p>Asset %1. %2</p>").arg(AssetLink(data.asset.id), ReportLink(test.id));
    // The number formats are in printf style, where a percent sign is written twice: a humidity of
    // 45 reads "45 %". A place with point "U", step 2 and procedure "P" reads "U (step 2 of P)";
    // the step is written as stored, with nothing added. A test without a place shows kNoValue.
    body += FieldList("Conditions", {{"Date", DateText(test.startWallMs)},
                                     {"Purpose", std::string(KeyOf(c.purpose))},
                                     {"Operator", c.operatorName},
                                     {"Test voltage", NumberOrNone(c.testVolts, "%.0f V")},
                                     {"Ambient", NumberOrNone(c.ambientC, "%.1f °C")},
                                     {"Insulation", NumberOrNone(c.insulationC, "%.1f °C")},
                                     {"Humidity", NumberOrNone(c.humidityPercent, "%.0f %%")},
                                     {"Instrument", c.instrument},
                                     {"Duration", NumberOrNone(test.durationSeconds, "%.0f s")},
                                     {"Ending", std::string(KeyOf(test.ending))},
                                     {"Point", test.place ? test.place->point + " (step " +
                                                                std::to_string(test.place->step) +
                                                                " of " + test.place->procedure + ")"
                                                          : std::string(kNoValue)},
                                     {"Notes", c.notes}});
    // The last field has three cases: a change is given with its sign, so 12.4 reads "+12 %" and
    // -12.4 reads "-12 %"; without a change, the test is either the baseline itself or one whose
    // point has no baseline. A factor that was typed in is marked, to tell it from the others.
    body += FieldList(
        "Figures",
        {{"R at 1 min", OhmsOrNone(f.r1min)},
         {"R at 10 min", OhmsOrNone(f.r10min)},
         {"Corrected to", NumberOrNone(f.correction.referenceC, "%g °C")},
         {"Factor",
          NumberOrNone(f.correction.factor, f.correction.typed ? "%.3g (typed)" : "%.3g")},
         {"R at 1 min corrected", OhmsOrNone(f.r1minCorrected)},
         {"R at 10 min corrected", OhmsOrNone(f.r10minCorrected)},
         {"DAR", RatioOrNone(f.dar, kDarRatio)},
         {"PI", RatioOrNone(f.pi, kPiRatio)},
         {"From baseline", change ? NumberOrNone(change->r1minPercent, "%+.0f %%")
                           : data.comparison.baselineInUse ? std::string("this is the baseline")
                                                           : std::string(kNoBaselineOfPoint)}});
    body += VerdictSection(test);
    if (!data.measurements.empty())
        body += TestOfSeveralSection(data.measurements);
    // The table pairs the two vectors by index, so the comparisons have to be in the order of the
    // measurements.
    if (!data.measurements.empty())
        body += QStringLiteral("<h2>Measurements of this test</h2>") +
                TestsTable(data.measurements, data.measurementComparisons);
    // The chart closes the page for a single run as well; only the number of curves in the data
    // differs.
    body += ChartElement(QStringLiteral("curves"), QStringLiteral("R(t)"), CurveChart(data.curves));
    return body;
}

} // namespace

// Number and ID go in by one call of arg, which fills both places in a single pass: an asset ID
// that itself holds "%1" stays as it is.
QString TestPage(const TestPageData& data, const WebContext& context) {
    return FramedPage(
        {QStringLiteral("Test %1 of %2")
             .arg(QString::number(data.test.id), QString::fromStdString(data.asset.id)),
         TestBody(data), true},
        context);
}
