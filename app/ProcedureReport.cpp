/*
 * Writes the report of one procedure: the asset, test and instrument tables, the figures of the
 * measurements side by side, a section for each measurement, then the findings across them, the
 * verdict and the signature. WriteProcedureReport has the result worked out once from the stored
 * figures and last readings, and the blocks take it from there without judging again. Helpers that
 * return a QString give finished HTML for the caller to add; those that take the ReportDocument
 * add to it themselves, so the order of calls is the order on paper. Where the whole test needs
 * one value, such as date, purpose or operator, the first measurement supplies it.
 */
#include "app/ProcedureReport.h"

#include "app/FigureText.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/ReportBlocks.h"
#include "app/ReportDocument.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <deque>
#include <qcustomplot.h>

namespace {

using namespace report_blocks;

// A point's curve is drawn a little lower than a single run's, so that its section keeps to one
// page.
constexpr double kPointPlotHeightShare = 0.45;

// The flag the asset report uses as well.
const QString kProcedureFlag = QStringLiteral("⚑");

// Searches from the back for the last reading that has a resistance. With readings of 5, 6 and one
// without a value, the last is passed over and 6 is returned. The result is empty when there are
// no readings or none has a value.
std::optional<double> EndOfReadings(const std::vector<RunRecord>& readings) {
    const auto last =
        std::find_if(readings.rbegin(), readings.rend(),
                     [](const RunRecord& reading) { return reading.ohms.has_value(); });
    return last == readings.rend() ? std::nullopt : last->ohms;
}

// The text is already escaped for HTML, so callers put it into their tables as it is; escaping it
// again would show the escapes. A test stored without a place gets the no-figure text.
QString PointOf(const StoredTest& test) {
    return test.place ? Escaped(test.place->point) : NoFigure();
}

// Each planned step with the figures stored with its measurement, each measurement's end its
// last reading.
ProcedureResult ResultOfMeasurements(const ProcedureReportData& data) {
    // The two lists run in step: ends[i] belongs to measurements[i]. A measurement without a
    // usable reading still adds an empty end, since skipping it would shift all later ends to the
    // wrong measurement. The pointers refer into data and hold only as long as it does.
    std::vector<const StoredTest*> measurements;
    std::vector<std::optional<double>> ends;
    for (const ReportedMeasurement& measurement : data.measurements) {
        measurements.push_back(&measurement.test);
        ends.push_back(EndOfReadings(measurement.readings));
    }
    return ResultOfStored(measurements, data.limits, ends);
}

QString ProcedureTable(const ProcedureReportData& data) {
    // Needs at least one measurement; WriteProcedureReport turns an empty list away before it
    // calls this.
    const StoredTest& first = data.measurements.front().test;
    // A point measured at several voltages is named once.
    QStringList points;
    // The number counts measurements and the list counts points: measurements at U, U and V read
    // "3, at U, V". The points keep the order in which they were first measured.
    for (const ReportedMeasurement& measurement : data.measurements)
        if (!points.contains(PointOf(measurement.test)))
            points << PointOf(measurement.test);
    return Table(ReportText("Test"),
                 {{ReportText("Procedure"), Given(first.place ? first.place->procedure : "")},
                  {ReportText("Date"), DateTimeFigure(first.startWallMs)},
                  {ReportText("Measurements"), ReportText("%1, at %2")
                                                   .arg(data.measurements.size())
                                                   .arg(points.join(QStringLiteral(", ")))},
                  {ReportText("Purpose"), PurposeText(first.conditions.purpose)},
                  {ReportText("Operator"), Given(first.conditions.operatorName)}});
}

// The points side by side: one row of figures each.
QString MeasurementRows(const ProcedureReportData& data) {
    QString html = QStringLiteral("<h2>%1</h2><table cellspacing=0 border=1 width=100%><tr>")
                       .arg(ReportText("Measurements"));
    // The widths are percentages and add up to 100, so a column made wider must take its share
    // from another. The order must match that of the cells filled in below.
    const std::pair<QString, int> columns[] = {
        {ReportText("Step"), 7},        {ReportText("Point"), 15},     {ReportText("Voltage"), 12},
        {ReportText("R at 1 min"), 15}, {ReportText("Corrected"), 15}, {ReportText("DAR"), 10},
        {ReportText("PI"), 10},         {ReportText("Verdict"), 16}};
    for (const auto& [name, width] : columns)
        html += QStringLiteral("<th width=%1%>%2</th>").arg(width).arg(name.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const ReportedMeasurement& measurement : data.measurements) {
        const StoredTest& test = measurement.test;
        // All eight texts go into one arg call, which fills the places in a single pass. A point
        // whose name contains "%3" is therefore printed as it stands, while chained calls would
        // replace that part with a later figure.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td>%7</td><td>%8</td></tr>")
                    .arg(test.place ? QString::number(test.place->step) : NoFigure(), PointOf(test),
                         UnitFigure(test.conditions.testVolts, QStringLiteral("V")),
                         OhmsFigure(test.figures.r1min), OhmsFigure(test.figures.r1minCorrected),
                         RatioFigure(test.figures.dar, kDarRatio),
                         RatioFigure(test.figures.pi, kPiRatio),
                         VerdictText(test.figures.acceptance.verdict));
    }
    return html + QStringLiteral("</table>");
}

// A measuring point's own pages: what the report of one run says of it.
void AddPointSection(ReportDocument& report, QCustomPlot& plot, const Asset& asset,
                     const ReportedMeasurement& measurement) {
    const StoredTest& test = measurement.test;
    // Each measurement begins on a new page, so a point measured at two voltages gets two
    // sections.
    report.StartPage();
    // A test stored without a place is headed as step 1, with the no-figure text for its point.
    report.AddHtml(QStringLiteral("<h1>%1</h1>")
                       .arg(ReportText("Step %1: measuring point %2")
                                .arg(test.place ? test.place->step : 1)
                                .arg(PointOf(test))) +
                   TestTable(ReportText("Conditions"), test));
    // The plot is the caller's and empty at this point; this call is given the lower height share,
    // so that tables and curve fit together.
    AddRunBlocks(report, plot, kPointPlotHeightShare, asset, test, measurement.readings);
}

QString StepVoltageRows(const StepVoltageFigures& figures) {
    // The three set widths take 18 + 27 + 27 = 72 percent, and the flag column gets the remaining
    // 28.
    QString html = QStringLiteral("<h2>%1</h2><table cellspacing=0 border=1 width=100%><tr>"
                                  "<th width=18%>%2</th><th width=27%>%3</th><th width=27%>%4</th>"
                                  "<th>%5</th></tr>")
                       .arg(ReportText("Step voltage"), ReportText("Voltage"),
                            ReportText("R at the end of the step"),
                            ReportText("Change from the step before"), ReportText("Flag"));
    // The flag was decided when the figures were worked out; here it only chooses between the
    // marked text and an empty cell.
    for (const StepVoltageFigures::Step& step : figures.steps)
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                .arg(UnitFigure(step.volts, QStringLiteral("V")), OhmsFigure(step.ohms),
                     PercentFigure(step.changePercent),
                     step.flagged
                         ? QStringLiteral("<b>%1 %2</b>").arg(kProcedureFlag, ReportText("flagged"))
                         : QString());
    return html + QStringLiteral("</table>");
}

// dropShare is a share of the resistance, not a percentage: 0.25 is printed as 25 %. FlagsText
// converts the same limit in the same way, so both places name the same number.
QString StepVoltageNote(const StepVoltageFigures& figures, double dropShare) {
    return QStringLiteral("<p>%1</p><p>%2</p>")
        .arg(ReportText("From the lowest voltage to the highest, R changed by %1.")
                 .arg(PercentFigure(figures.lowestToHighestPercent)),
             ReportText("Each step is a separate run, because the instrument takes no new "
                        "voltage during a test: the table compares the ends of those runs. A "
                        "step is flagged when its R falls more than %1 % below the step "
                        "before's, a limit that is this program's setting, not a figure of any "
                        "standard.")
                 .arg(dropShare * 100));
}

void AddStepVoltage(ReportDocument& report, QCustomPlot& plot, const StepVoltageFigures& figures,
                    double dropShare) {
    // The table and its note come first, then the curve under a heading of its own.
    report.AddHtml(StepVoltageRows(figures) + StepVoltageNote(figures, dropShare));
    ShowStepVoltage(PlotForPrint(plot), figures);
    report.AddHtml(QStringLiteral("<h2>%1</h2>").arg(ReportText("Resistance against voltage")));
    report.AddPlot(plot, kPlotHeightShare);
}

QString PointFigure(const std::optional<PointR1min>& point) {
    return point ? QStringLiteral("%1: %2").arg(Escaped(point->point),
                                                OhmsFigure(point->r1minCorrected))
                 : NoFigure();
}

QString PhasesBlock(const PhaseComparison& phases, double ratioLimit) {
    // The flag is taken from the comparison and not from the printed numbers, which are rounded: a
    // limit of 2.04 appears as 2.0, so a ratio close to the limit can seem to be on the other side
    // of it.
    const QString flag =
        phases.flagged ? QStringLiteral("<b>%1 %2</b>")
                             .arg(kProcedureFlag,
                                  ReportText("the ratio exceeds %1").arg(ratioLimit, 0, 'f', 1))
                       : ReportText("none: the ratio is within %1").arg(ratioLimit, 0, 'f', 1);
    // The limit is passed in by the caller and printed both with the flag and in the note, so a
    // changed setting shows in both.
    return Table(ReportText("Phases to earth"),
                 {{ReportText("Lowest R at 1 min, corrected"), PointFigure(phases.lowest)},
                  {ReportText("Highest R at 1 min, corrected"), PointFigure(phases.highest)},
                  {ReportText("Ratio, highest to lowest"), RatioFigure(phases.ratio, ratioLimit)},
                  {ReportText("Flag"), flag}}) +
           QStringLiteral("<p>%1</p>")
               .arg(ReportText("The ratio limit (%1) is this program's choice, a setting: no "
                               "standard gives a number for it.")
                        .arg(ratioLimit, 0, 'f', 1));
}

// The point that decides the verdict: the first that failed, else the first judged.
const StoredTest& DecidingMeasurement(const ProcedureReportData& data) {
    // Goes by the order of the list: with a Fail on the second and the third measurement, the
    // second is returned. Without a Fail the first measurement is returned, whatever its own
    // verdict. The reference points into data, which must not be empty and must outlive it.
    for (const ReportedMeasurement& measurement : data.measurements)
        if (measurement.test.figures.acceptance.verdict == Verdict::Fail)
            return measurement.test;
    return data.measurements.front().test;
}

QString FlagsText(const ProcedureResult& result, const ProcedureLimits& limits) {
    QStringList flags;
    // A comparison the result does not hold adds nothing, so "none" stands both for a check that
    // raised no flag and for one that was not made.
    if (result.stepVoltage && result.stepVoltage->flagged)
        flags << ReportText("step voltage: R fell more than %1 % from a step to the next")
                     .arg(limits.stepVoltageDrop * 100);
    if (result.phases && result.phases->flagged)
        flags << ReportText("phases: the ratio exceeds %1").arg(limits.phaseRatio, 0, 'f', 1);
    if (flags.isEmpty())
        return ReportText("none");
    // Both flags can be raised at once; they then share one flag sign and are parted by a
    // semicolon.
    return QStringLiteral("<b>%1 %2</b>").arg(kProcedureFlag, flags.join(QStringLiteral("; ")));
}

QString TestVerdictBlock(const ProcedureReportData& data, const ProcedureResult& result) {
    QStringList points;
    // Unlike the list in ProcedureTable, this one names a point again for each of its voltages,
    // because each measurement has its own verdict.
    for (const ReportedMeasurement& measurement : data.measurements)
        points << ReportText("%1 at %2: %3")
                      .arg(PointOf(measurement.test),
                           UnitFigure(measurement.test.conditions.testVolts, QStringLiteral("V")),
                           VerdictText(measurement.test.figures.acceptance.verdict));
    // The criterion printed is the one of this measurement, so that after a failure the reader
    // sees the limit that was not met and not that of a point that passed.
    const StoredTest& deciding = DecidingMeasurement(data);
    // The overall verdict comes from the result, while the points above show their stored ones. It
    // is put in capitals only after VerdictText has given the wording.
    return Table(ReportText("Verdict of the test"),
                 {{ReportText("Verdict"),
                   QStringLiteral("<b>%1</b>, %2")
                       .arg(VerdictText(result.verdict).toUpper(), VerdictWhy(result))},
                  {ReportText("Points"), points.join(QStringLiteral("; "))},
                  {ReportText("Not measured"), NotMeasuredText(result)},
                  {ReportText("Criterion"), CriterionText(data.asset, deciding.figures.acceptance)},
                  {ReportText("Source"), CriterionSource(data.asset.kind)},
                  {ReportText("Flags"), FlagsText(result, data.limits)}}) +
           QStringLiteral("<p>%1</p>")
               .arg(ReportText("The flags call for a look; they are this program's and do not "
                               "change the verdict."));
}

} // namespace

bool WriteProcedureReport(const ProcedureReportData& data, const std::string& path) {
    // The blocks below take the first measurement without asking whether there is one, so this
    // check must stay ahead of them. Nothing has been written when it returns false.
    if (data.measurements.empty())
        return false;
    // Worked out before any block is added, so that the flags in the sections and those in the
    // verdict table come from the same result.
    const ProcedureResult result = ResultOfMeasurements(data);
    const StoredTest& first = data.measurements.front().test;
    ReportDocument report(ReportText("Insulation resistance test report"), NewReportId());
    report.AddHtml(Title(ReportText("Insulation resistance test report"), data.asset) +
                   AssetTable(data.asset));
    report.AddHtml(ProcedureTable(data) + InstrumentTable(first, data.calibrationDue));
    report.AddHtml(MeasurementRows(data));
    // The report draws its plots when it is written: they stay until then.
    std::deque<QCustomPlot> plots;
    // Adding to the end of a deque leaves the earlier plots where they are, so references to them
    // stay good as more follow. A vector would have to move its elements when it grows, which
    // widgets do not allow.
    for (const ReportedMeasurement& measurement : data.measurements)
        AddPointSection(report, plots.emplace_back(), data.asset, measurement);
    // The findings across the measurements start on a page of their own, apart from the last
    // point's section. Without a step voltage or phase comparison, the page begins with the
    // verdict.
    report.StartPage();
    if (result.stepVoltage)
        AddStepVoltage(report, plots.emplace_back(), *result.stepVoltage,
                       data.limits.stepVoltageDrop);
    if (result.phases)
        report.AddHtml(PhasesBlock(*result.phases, data.limits.phaseRatio));
    report.AddHtml(TestVerdictBlock(data, result));
    report.AddHtml(SignatureBlock(first.conditions.operatorName));
    // Must come last, after all blocks are added and while the plots still exist; its result tells
    // the caller whether the report was written.
    return report.Write(path);
}
