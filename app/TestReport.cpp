#include "app/TestReport.h"

#include "app/FigureText.h"
#include "app/GradeWords.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/ReportDocument.h"
#include "engine/OhmsText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>
#include <qcustomplot.h>
#include <utility>

namespace {

// Tests per block of the asset report's table: a block never runs over a page.
constexpr std::size_t kTestsPerBlock = 24;
constexpr double kPlotHeightShare = 0.55;

QString ReportText(const char* text) {
    return QCoreApplication::translate("TestReport", text);
}

QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString Given(const std::string& text) {
    return text.empty() ? NotGivenText() : Escaped(text);
}

using Rows = std::vector<std::pair<QString, QString>>;

// A two-column table of names and values; the values are HTML.
QString Table(const QString& heading, const Rows& rows) {
    QString html = QStringLiteral("<h2>%1</h2><table cellspacing=0 border=1 width=100%>")
                       .arg(heading.toHtmlEscaped());
    for (const auto& [name, value] : rows)
        html += QStringLiteral("<tr><th align=left width=38%>%1</th><td>%2</td></tr>")
                    .arg(name.toHtmlEscaped(), value);
    return html + QStringLiteral("</table>");
}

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

QString TestTable(const StoredTest& test) {
    const TestConditions& c = test.conditions;
    return Table(
        ReportText("Test"),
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
    const std::string& identity =
        test.conditions.instrument.empty() ? test.instrument : test.conditions.instrument;
    const std::string& due =
        test.conditions.calibrationDue.empty() ? calibrationDue : test.conditions.calibrationDue;
    return Table(ReportText("Instrument"), {{ReportText("Identity"), Given(identity)},
                                            {ReportText("Calibration due"), Given(due)}});
}

QString Graded(const std::optional<double>& ratio, Grade (*grade)(double)) {
    return ratio ? QStringLiteral("%1 (%2)").arg(RatioFigure(ratio), GradeText(grade(*ratio)))
                 : RatioFigure(ratio);
}

QString CorrectionText(const Correction& correction) {
    if (!correction.factor)
        return ReportText(
            "No correction: neither the insulation temperature nor a factor was given.");
    if (correction.typed)
        return ReportText("Corrected to %1 °C with the factor %2 the operator gave.")
            .arg(correction.referenceC)
            .arg(*correction.factor, 0, 'g', 4);
    return ReportText(
               "Corrected to %1 °C with K<sub>T</sub> = 0.5<sup>(%1 − T)/10</sup> = %2, T being "
               "the insulation temperature: the approximation IEEE 43-2013 gives, halving the "
               "resistance for every 10 °C rise.")
        .arg(correction.referenceC)
        .arg(*correction.factor, 0, 'g', 4);
}

QString FiguresTable(const TestFigures& figures) {
    const QString at = ReportText("at %1 °C").arg(figures.correction.referenceC);
    return Table(ReportText("Figures"),
                 {{ReportText("R at 1 min"), OhmsFigure(figures.r1min)},
                  {ReportText("R at 1 min, %1").arg(at), OhmsFigure(figures.r1minCorrected)},
                  {ReportText("R at 10 min"), OhmsFigure(figures.r10min)},
                  {ReportText("R at 10 min, %1").arg(at), OhmsFigure(figures.r10minCorrected)},
                  {ReportText("DAR (R60/R30)"), Graded(figures.dar, GradeAbsorptionRatio)},
                  {ReportText("PI (R600/R60)"), Graded(figures.pi, GradePolarisationIndex)}}) +
           QStringLiteral("<p>%1</p>").arg(CorrectionText(figures.correction));
}

QString MetText(const std::optional<bool>& met) {
    return met ? (*met ? ReportText("met") : ReportText("not met")) : ReportText("not assessed");
}

// Other kinds of asset, by NETA's table of minimum insulation resistance for the rated voltage.
QString NetaAcceptanceBlock(const Asset& asset, const Acceptance& acceptance,
                            const std::optional<double>& testVolts) {
    QString minimum = ReportText("no minimum: the rated voltage is not given");
    if (acceptance.why == NotAssessedWhy::RatedAboveTable)
        minimum = ReportText("not assessed: for a rating above 2,500 V the table asks a test "
                             "voltage above the 1,000 V this instrument gives");
    else if (acceptance.minimumOhms && acceptance.tableTestVolts && asset.ratedKv)
        minimum = ReportText("R at 1 min at 20 °C ≥ %1, tested at %2 V or more (rated %3 V)")
                      .arg(OhmsFigure(acceptance.minimumOhms))
                      .arg(*acceptance.tableTestVolts, 0, 'f', 0)
                      .arg(*asset.ratedKv * 1000, 0, 'f', 0);
    QString result = MetText(acceptance.resistanceMet);
    if (acceptance.why == NotAssessedWhy::TestedBelowTableVoltage && testVolts &&
        acceptance.tableTestVolts)
        result = ReportText("not assessed: tested at %1 V, below the table's %2 V")
                     .arg(*testVolts, 0, 'f', 0)
                     .arg(*acceptance.tableTestVolts, 0, 'f', 0);
    return Table(ReportText("Acceptance by ANSI/NETA ATS and MTS, Table 100.1"),
                 {{ReportText("Insulation resistance"),
                   QStringLiteral("%1: <b>%2</b>").arg(minimum, result)},
                  {ReportText("Verdict"),
                   QStringLiteral("<b>%1</b>").arg(VerdictText(acceptance.verdict).toUpper())}});
}

QString AcceptanceBlock(const Asset& asset, const Acceptance& acceptance,
                        const std::optional<double>& testVolts) {
    if (CriterionFor(asset.kind) == Criterion::NetaTable100_1)
        return NetaAcceptanceBlock(asset, acceptance, testVolts);
    const QString minimumOhms =
        acceptance.minimumOhms
            ? ReportText("R at 1 min at 40 °C ≥ %1 (winding type: %2)")
                  .arg(OhmsFigure(acceptance.minimumOhms), WindingText(asset.winding))
            : ReportText("no minimum: the winding type (or rated voltage) is "
                         "not given");
    const QString minimumPi = acceptance.minimumPi
                                  ? ReportText("PI ≥ %1 (%2)")
                                        .arg(*acceptance.minimumPi, 0, 'f', 1)
                                        .arg(InsulationClassText(asset.insulationClass))
                                  : ReportText("no minimum: the insulation class is not given");
    const QString piResult = acceptance.piWaived ? ReportText("waived: R at 1 min exceeds 5,000 MΩ")
                                                 : MetText(acceptance.piMet);
    return Table(
        ReportText("Acceptance by IEEE 43-2013"),
        {{ReportText("Insulation resistance"),
          QStringLiteral("%1: <b>%2</b>").arg(minimumOhms, MetText(acceptance.resistanceMet))},
         {ReportText("Polarisation index"),
          QStringLiteral("%1: <b>%2</b>").arg(minimumPi, piResult)},
         {ReportText("Verdict"),
          QStringLiteral("<b>%1</b>").arg(VerdictText(acceptance.verdict).toUpper())}});
}

QString ChangeText(const std::optional<Change>& change) {
    if (!change)
        return ReportText("none to compare with");
    return ReportText("R at 1 min corrected %1, PI %2")
        .arg(PercentFigure(change->r1minPercent), PercentFigure(change->piPercent));
}

QString ComparisonBlock(const Comparison& comparison, double share) {
    Rows rows = {
        {ReportText("Change from the baseline"), ChangeText(comparison.fromBaseline)},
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

// The name as recorded, or a line to write it on.
QString SignatureBlock(const std::string& operatorName) {
    return QStringLiteral("<h2>%1</h2><table cellspacing=0 cellpadding=6 width=100%><tr>"
                          "<td width=40%>%2: %3</td><td width=25%>%4: ____________</td>"
                          "<td>%5: ______________________</td></tr></table><p><i>%6</i></p>")
        .arg(ReportText("Tested by"), ReportText("Name"),
             operatorName.empty() ? QStringLiteral("______________") : Escaped(operatorName),
             ReportText("Date"), ReportText("Signature"),
             ReportText("The results relate only to the item tested."));
}

QString Title(const QString& heading, const Asset& asset) {
    return QStringLiteral("<h1>%1</h1><p>%2</p>")
        .arg(heading.toHtmlEscaped(),
             ReportText("Asset %1, issued %2")
                 .arg(Escaped(asset.id),
                      DateTimeFigure(QDateTime::currentDateTime().toMSecsSinceEpoch())));
}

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
    for (const auto& [name, width] : columns)
        html += QStringLiteral("<th width=%1% style=\"font-size: 7.5pt\">%2</th>")
                    .arg(width)
                    .arg(name.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (std::size_t i = from; i < to; ++i) {
        const StoredTest& test = tests[i];
        const Comparison& comparison = comparisons[i];
        QString change = comparison.fromBaseline
                             ? PercentFigure(comparison.fromBaseline->r1minPercent)
                             : ReportText("baseline");
        if (comparison.belowBaseline)
            change += QStringLiteral(" ⚑");
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td>%7</td><td>%8</td><td>%9</td></tr>")
                    .arg(DateFigure(test.startWallMs), PurposeText(test.conditions.purpose),
                         UnitFigure(test.conditions.testVolts, QStringLiteral("V")),
                         UnitFigure(test.conditions.insulationC, QStringLiteral("°C")),
                         OhmsFigure(test.figures.r1min), OhmsFigure(test.figures.r1minCorrected),
                         RatioFigure(test.figures.pi), VerdictText(test.figures.acceptance.verdict),
                         change);
    }
    return html + QStringLiteral("</table>");
}

QCustomPlot& PlotForPrint(QCustomPlot& plot) {
    plot.resize(900, static_cast<int>(900 * kPlotHeightShare));
    return plot;
}

} // namespace

bool WriteTestReport(const TestReportData& data, const std::string& path) {
    ReportDocument report(ReportText("Insulation resistance test report"), NewReportId());
    report.AddHtml(Title(ReportText("Insulation resistance test report"), data.asset) +
                   AssetTable(data.asset));
    report.AddHtml(TestTable(data.test) + InstrumentTable(data.test, data.calibrationDue));
    QCustomPlot plot;
    ShowCurves(
        PlotForPrint(plot),
        {{ReportText("R(t), %1").arg(DateTimeFigure(data.test.startWallMs)), &data.readings}});
    report.AddHtml(QStringLiteral("<h2>%1</h2>").arg(ReportText("Resistance over time")));
    report.AddPlot(plot, kPlotHeightShare);
    report.AddHtml(FiguresTable(data.test.figures));
    report.AddHtml(
        AcceptanceBlock(data.asset, data.test.figures.acceptance, data.test.conditions.testVolts));
    report.AddHtml(ComparisonBlock(data.comparison, data.baselineShare));
    report.AddHtml(SignatureBlock(data.test.conditions.operatorName));
    return report.Write(path);
}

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
    for (std::size_t from = 0; from < data.tests.size(); from += kTestsPerBlock)
        report.AddHtml((from == 0 ? heading : QString()) +
                       HistoryRows(data.tests, data.comparisons, from,
                                   std::min(from + kTestsPerBlock, data.tests.size())));
    report.AddHtml(
        QStringLiteral("<p>%1</p>")
            .arg(ReportText(
                     "⚑: R at 1 min corrected below %1 % of the baseline's, a threshold that is "
                     "this program's setting, not a figure of any standard. Corrections to the "
                     "reference temperature use the approximation IEEE 43-2013 gives.")
                     .arg(data.baselineShare * 100)));
    report.AddHtml(SignatureBlock({}));
    return report.Write(path);
}
