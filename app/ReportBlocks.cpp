/*
 * Builds the HTML pieces of the PDF reports from stored assets, tests and figures. Most blocks are
 * rows of names and values handed to Table, which escapes the names but inserts the values as
 * HTML, so text typed by people goes through Escaped or Given first. CriterionFor decides from the
 * asset's kind whether the NETA or the IEEE 43 wording is used, for the acceptance table as for
 * the criterion's text. AddRunBlocks joins the pieces of one run and appends them to the
 * ReportDocument in reading order.
 */
#include "app/ReportBlocks.h"

#include "app/FigureText.h"
#include "app/GradeWords.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/ReportDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>
#include <qcustomplot.h>

namespace report_blocks {

namespace {

// The grade is looked up only for a ratio that exists; without one the cell holds the text of
// NoFigure and no brackets.
QString Graded(const std::optional<double>& ratio, const RatioScale& scale) {
    return ratio ? QStringLiteral("%1 (%2)").arg(RatioFigure(ratio, scale),
                                                 GradeText(scale.grade(*ratio)))
                 : NoFigure();
}

QString CorrectionText(const Correction& correction) {
    // Has to come first, because both texts below dereference the factor.
    if (!correction.factor)
        return ReportText(
            "No correction: neither the insulation temperature nor a factor was given.");
    // A typed factor is reported as the operator's own, since the formula below did not produce
    // it.
    if (correction.typed)
        return ReportText("Corrected to %1 °C with the factor %2 the operator gave.")
            .arg(correction.referenceC)
            .arg(*correction.factor, 0, 'g', 4);
    // With a reference of 40 °C and T = 30 °C the exponent is (40 − 30)/10 = 1 and the factor 0.5;
    // with T = 50 °C it is −1 and the factor 2. The reference stands twice in the text, and one
    // arg() call fills both places.
    return ReportText(
               "Corrected to %1 °C with K<sub>T</sub> = 0.5<sup>(%1 − T)/10</sup> = %2, T being "
               "the insulation temperature: the approximation IEEE 43-2013 gives, halving the "
               "resistance for every 10 °C rise.")
        .arg(correction.referenceC)
        .arg(*correction.factor, 0, 'g', 4);
}

QString MetText(const std::optional<bool>& met) {
    // Three outcomes: an empty optional means that nothing was judged and must not read as "not
    // met".
    return met ? (*met ? ReportText("met") : ReportText("not met")) : ReportText("not assessed");
}

// Other kinds of asset, by NETA's table of minimum insulation resistance for the rated voltage.
QString NetaMinimumText(const Asset& asset, const Acceptance& acceptance) {
    // Asked before the minimum is looked at: otherwise a rating above the table, having no
    // minimum, could end at the last line and be reported as a rating not given.
    if (acceptance.why == NotAssessedWhy::RatedAboveTable)
        return ReportText("not assessed: for a rating above 2,500 V the table asks a test "
                          "voltage above the 1,000 V this instrument gives");
    // All three values are dereferenced below, so one missing is enough to pass on to the
    // fallback. The rating is held in kV and printed in volts: 0.48 kV gives 480 V.
    if (acceptance.minimumOhms && acceptance.tableTestVolts && asset.ratedKv)
        return ReportText("R at 1 min at 20 °C ≥ %1, tested at %2 V or more (rated %3 V)")
            .arg(OhmsFigure(acceptance.minimumOhms))
            .arg(*acceptance.tableTestVolts, 0, 'f', 0)
            .arg(*asset.ratedKv * 1000, 0, 'f', 0);
    return ReportText("no minimum: the rated voltage is not given");
}

QString IeeeResistanceMinimum(const Asset& asset, const Acceptance& acceptance) {
    return acceptance.minimumOhms
               ? ReportText("R at 1 min at 40 °C ≥ %1 (winding type: %2)")
                     .arg(OhmsFigure(acceptance.minimumOhms), WindingText(asset.winding))
               : ReportText("no minimum: the winding type (or rated voltage) is "
                            "not given");
}

QString IeeePiMinimum(const Asset& asset, const Acceptance& acceptance) {
    return acceptance.minimumPi ? ReportText("PI ≥ %1 (%2)")
                                      .arg(*acceptance.minimumPi, 0, 'f', 1)
                                      .arg(InsulationClassText(asset.insulationClass))
                                : ReportText("no minimum: the insulation class is not given");
}

QString AcceptanceHeading(AssetKind kind) {
    return ReportText("Acceptance by %1").arg(CriterionSource(kind));
}

QString NetaAcceptanceBlock(const Asset& asset, const Acceptance& acceptance,
                            const std::optional<double>& testVolts) {
    // The plain result stands unless the test voltage was below the table's and both voltages are
    // known; then the reason replaces it, as in "not assessed: tested at 250 V, below the table's
    // 500 V".
    QString result = MetText(acceptance.resistanceMet);
    if (acceptance.why == NotAssessedWhy::TestedBelowTableVoltage && testVolts &&
        acceptance.tableTestVolts)
        result = ReportText("not assessed: tested at %1 V, below the table's %2 V")
                     .arg(*testVolts, 0, 'f', 0)
                     .arg(*acceptance.tableTestVolts, 0, 'f', 0);
    return Table(AcceptanceHeading(asset.kind),
                 {{ReportText("Insulation resistance"),
                   QStringLiteral("%1: <b>%2</b>").arg(NetaMinimumText(asset, acceptance), result)},
                  {ReportText("Verdict"),
                   QStringLiteral("<b>%1</b>").arg(VerdictText(acceptance.verdict).toUpper())}});
}

} // namespace

// Some of the source texts carry HTML tags for subscripts and superscripts, and the result is not
// escaped here, so a translation has to keep the tags as well as the numbered places.
QString ReportText(const char* text) {
    return QCoreApplication::translate("TestReport", text);
}

// Replaces the characters that HTML reserves, so that a note such as "R < 5" is printed as typed
// instead of being read as the start of a tag.
QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Only a text of no characters counts as not given; one made of blanks is printed as it is.
QString Given(const std::string& text) {
    return text.empty() ? NotGivenText() : Escaped(text);
}

// The heading and the names are expected as plain text and escaped here; escaping them beforehand
// would print the entities themselves.
QString Table(const QString& heading, const Rows& rows) {
    QString html = QStringLiteral("<h2>%1</h2><table cellspacing=0 border=1 width=100%>")
                       .arg(heading.toHtmlEscaped());
    // Name and value are filled in by one arg() call. With two chained calls, a "%2" inside a name
    // would be taken for the value's place.
    for (const auto& [name, value] : rows)
        html += QStringLiteral("<tr><th align=left width=38%>%1</th><td>%2</td></tr>")
                    .arg(name.toHtmlEscaped(), value);
    return html + QStringLiteral("</table>");
}

// A new random UUID on each call, so a caller that needs the same ID in several places has to keep
// the first.
QString NewReportId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AssetTable(const Asset& asset) {
    return Table(ReportText("Asset"),
                 {{ReportText("Asset ID"), Escaped(asset.id)},
                  {ReportText("Description"), Given(asset.description)},
                  {ReportText("Location"), Given(asset.location)},
                  {ReportText("Kind"), KindText(asset.kind)},
                  {ReportText("Rated voltage"), UnitFigure(asset.ratedKv, QStringLiteral("kV"))},
                  {ReportText("Insulation class"), InsulationClassText(asset.insulationClass)},
                  {ReportText("Winding type"), WindingText(asset.winding)}});
}

QString TestTable(const QString& heading, const StoredTest& test) {
    const TestConditions& c = test.conditions;
    // The duration is held in seconds and shown in minutes with one decimal, followed by how the
    // run ended: 600 s gives "10.0 min (ended normally)".
    return Table(
        heading,
        {{ReportText("Date"), DateTimeFigure(test.startWallMs)},
         {ReportText("Purpose"), PurposeText(c.purpose)},
         {ReportText("Test voltage"), UnitFigure(c.testVolts, QStringLiteral("V"))},
         {ReportText("Duration"), ReportText("%1 min (%2)")
                                      .arg(test.durationSeconds / 60, 0, 'f', 1)
                                      .arg(EndingText(test.ending))},
         {ReportText("Ambient temperature"), UnitFigure(c.ambientC, QStringLiteral("°C"))},
         {ReportText("Insulation temperature"), UnitFigure(c.insulationC, QStringLiteral("°C"))},
         {ReportText("Relative humidity"), UnitFigure(c.humidityPercent, QStringLiteral("%"))},
         {ReportText("Operator"), Given(c.operatorName)},
         {ReportText("Notes"), Given(c.notes)}});
}

QString InstrumentTable(const StoredTest& test, const std::string& calibrationDue) {
    // What the test's conditions say goes before the instrument stored with the run, and before
    // the caller's calibration date. The two fall back separately: conditions that name an
    // instrument but no date are shown with the caller's date. Both are references to the
    // arguments, valid for this call only.
    const std::string& identity =
        test.conditions.instrument.empty() ? test.instrument : test.conditions.instrument;
    const std::string& due =
        test.conditions.calibrationDue.empty() ? calibrationDue : test.conditions.calibrationDue;
    return Table(ReportText("Instrument"), {{ReportText("Identity"), Given(identity)},
                                            {ReportText("Calibration due"), Given(due)}});
}

QString FiguresTable(const TestFigures& figures) {
    // Goes into the names of the corrected rows, which read "R at 1 min, at 40 °C" for a reference
    // of 40. The note under the table takes its temperature from the same correction, so the two
    // agree.
    const QString at = ReportText("at %1 °C").arg(figures.correction.referenceC);
    return Table(ReportText("Figures"),
                 {{ReportText("R at 1 min"), OhmsFigure(figures.r1min)},
                  {ReportText("R at 1 min, %1").arg(at), OhmsFigure(figures.r1minCorrected)},
                  {ReportText("R at 10 min"), OhmsFigure(figures.r10min)},
                  {ReportText("R at 10 min, %1").arg(at), OhmsFigure(figures.r10minCorrected)},
                  {ReportText("DAR (R60/R30)"), Graded(figures.dar, kDarRatio)},
                  {ReportText("PI (R600/R60)"), Graded(figures.pi, kPiRatio)}}) +
           QStringLiteral("<p>%1</p>").arg(CorrectionText(figures.correction));
}

QString AcceptanceBlock(const Asset& asset, const Acceptance& acceptance,
                        const std::optional<double>& testVolts) {
    // The NETA table has no row for the polarisation index, hence a block of its own.
    if (CriterionFor(asset.kind) == Criterion::NetaTable100_1)
        return NetaAcceptanceBlock(asset, acceptance, testVolts);
    // The waiver is asked first, so that a waived index is shown as waived whatever piMet holds.
    const QString piResult = acceptance.piWaived ? ReportText("waived: R at 1 min exceeds 5,000 MΩ")
                                                 : MetText(acceptance.piMet);
    return Table(
        AcceptanceHeading(asset.kind),
        {{ReportText("Insulation resistance"),
          QStringLiteral("%1: <b>%2</b>")
              .arg(IeeeResistanceMinimum(asset, acceptance), MetText(acceptance.resistanceMet))},
         {ReportText("Polarisation index"),
          QStringLiteral("%1: <b>%2</b>").arg(IeeePiMinimum(asset, acceptance), piResult)},
         {ReportText("Verdict"),
          QStringLiteral("<b>%1</b>").arg(VerdictText(acceptance.verdict).toUpper())}});
}

QString CriterionSource(AssetKind kind) {
    return CriterionFor(kind) == Criterion::NetaTable100_1
               ? ReportText("ANSI/NETA ATS and MTS, Table 100.1")
               : ReportText("IEEE 43-2013");
}

// The same minimums as in the acceptance table, without the results, so the two wordings cannot
// drift apart.
QString CriterionText(const Asset& asset, const Acceptance& acceptance) {
    if (CriterionFor(asset.kind) == Criterion::NetaTable100_1)
        return NetaMinimumText(asset, acceptance);
    return ReportText("%1; %2").arg(IeeeResistanceMinimum(asset, acceptance),
                                    IeeePiMinimum(asset, acceptance));
}

QString SignatureBlock(const std::string& operatorName) {
    // All six places are filled in one call, so a percent sign in the operator's name is left
    // alone.
    return QStringLiteral("<h2>%1</h2><table cellspacing=0 cellpadding=6 width=100%><tr>"
                          "<td width=40%>%2: %3</td><td width=25%>%4: ____________</td>"
                          "<td>%5: ______________________</td></tr></table><p><i>%6</i></p>")
        .arg(ReportText("Tested by"), ReportText("Name"),
             operatorName.empty() ? QStringLiteral("______________") : Escaped(operatorName),
             ReportText("Date"), ReportText("Signature"),
             ReportText("The results relate only to the item tested."));
}

// The time of issue is read when this is called; it is not the time of the test.
QString Title(const QString& heading, const Asset& asset) {
    return QStringLiteral("<h1>%1</h1><p>%2</p>")
        .arg(heading.toHtmlEscaped(),
             ReportText("Asset %1, issued %2")
                 .arg(Escaped(asset.id),
                      DateTimeFigure(QDateTime::currentDateTime().toMSecsSinceEpoch())));
}

QCustomPlot& PlotForPrint(QCustomPlot& plot) {
    // 900 × 0.55 makes the plot 495 pixels high. The same plot is returned, so the call can stand
    // as an argument.
    plot.resize(900, static_cast<int>(900 * kPlotHeightShare));
    return plot;
}

void AddRunBlocks(ReportDocument& report, QCustomPlot& plot, double plotHeightShare,
                  const Asset& asset, const StoredTest& test,
                  const std::vector<RunRecord>& readings) {
    // The plot is sized and drawn before it is added. The report's block holds a pointer to it and
    // not a copy, so each run in one report needs a plot of its own.
    ShowCurves(PlotForPrint(plot),
               {{ReportText("R(t), %1").arg(DateTimeFigure(test.startWallMs)), &readings}});
    report.AddHtml(QStringLiteral("<h2>%1</h2>").arg(ReportText("Resistance over time")));
    report.AddPlot(plot, plotHeightShare);
    report.AddHtml(FiguresTable(test.figures));
    report.AddHtml(AcceptanceBlock(asset, test.figures.acceptance, test.conditions.testVolts));
}

QString NotMeasuredText(const ProcedureResult& result) {
    // Asked before the list, because an empty list under an unknown plan must not be reported as
    // "none".
    if (!result.planKnown)
        return ReportText("not known: the plan of this test was not kept");
    if (result.notMeasured.empty())
        return ReportText("none");
    QStringList steps;
    // The result is HTML, so the point's name is escaped. A step without a voltage reaches
    // UnitFigure as an empty optional and not as 0 V.
    for (const PlannedStep& step : result.notMeasured)
        steps << ReportText("%1 at %2 (step %3)")
                     .arg(Escaped(step.point),
                          UnitFigure(step.volts ? std::optional<double>(*step.volts) : std::nullopt,
                                     QStringLiteral("V")))
                     .arg(step.step);
    return QStringLiteral("<b>%1</b>").arg(steps.join(QStringLiteral("; ")));
}

QString VerdictWhy(const ProcedureResult& result) {
    // Any verdict but Incomplete comes from the points themselves; the plan matters only below,
    // where points that were missed are told apart from a plan that is not known.
    if (result.verdict != Verdict::Incomplete)
        return ReportText("the worst of its points' verdicts");
    return result.planKnown ? ReportText("not every point it planned was measured")
                            : ReportText("the points it planned are not known");
}

} // namespace report_blocks
