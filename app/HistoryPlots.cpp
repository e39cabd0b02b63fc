/*
 * Fills QCustomPlot widgets with resistance curves, trends over dates and step-voltage results.
 * The Show functions clear the plot, set up its axes, add graphs while tracking the lowest and
 * highest value, then derive the ranges from these and replot. MarkStepVoltageFlags works
 * differently: it adds to what ShowTrend left and reads the date range set there, so it has to run
 * after it.
 */
#include "app/HistoryPlots.h"

#include "app/OhmsTicker.h"
#include "engine/OhmsText.h"
#include "history/Acceptance.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <qcustomplot.h>
#include <set>

namespace {

const QColor kCurveColours[] = {QColor(0, 90, 200), QColor(200, 60, 20)};
const QColor kResistanceColour(0, 90, 200);
const QColor kFlagColour(200, 0, 0);
const QColor kPiColour(0, 140, 70);
// The measuring points' lines; the PI keeps its green.
const QColor kPointColours[] = {QColor(0, 90, 200), QColor(200, 60, 20), QColor(130, 60, 170),
                                QColor(0, 150, 170), QColor(170, 120, 0)};
// Date axes count in seconds, so this is one day of axis length.
constexpr double kDaySeconds = 86400;

QString PlotText(const char* text) {
    return QCoreApplication::translate("HistoryPlots", text);
}

// Empties the plot; the legend goes to the corner `corner`, where the data leave room.
void Clear(QCustomPlot& plot, Qt::Alignment corner) {
    // Both calls delete what they remove, so graph and item pointers from an earlier drawing are
    // dead afterwards. Axis labels, tickers and ranges survive, and callers set the ones they
    // need.
    plot.clearGraphs();
    plot.clearItems();
    plot.legend->setVisible(true);
    // Points under the legend still show through it.
    plot.legend->setBrush(QColor(255, 255, 255, 170));
    plot.axisRect()->insetLayout()->setInsetAlignment(0, corner);
}

// A logarithmic axis has no place for zero or negative values, which is why callers keep these out
// of the range they compute.
void UseOhmsAxis(QCPAxis* axis, const QString& label) {
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new OhmsTicker));
    axis->grid()->setSubGridVisible(true);
    axis->setLabel(label);
}

// A decade of room at least, and half a decade around the values, so that no point lies on an
// edge.
QCPRange OhmsRange(double lowest, double highest) {
    // Written as a negation so that a NaN is caught too.
    if (!(lowest > 0) || !std::isfinite(highest))
        return QCPRange(1e6, 1e12);
    // A single value of 3e9 gives 1e9 to 1e10: three times the value would end at 9e9, so the full
    // decade wins. The floor of 1 keeps the lower end positive.
    const double low = std::max(lowest / 3, 1.0);
    return QCPRange(low, std::max(highest * 3, low * 10));
}

// A dashed line across the plot at `value` of `valueAxis`, named at its left end.
void MinimumLine(QCustomPlot& plot, QCPAxis* valueAxis, double value, const QColor& colour,
                 const QString& name) {
    // The plot owns an item from its construction on, and clearItems() deletes it; nothing here
    // frees it.
    auto* line = new QCPItemStraightLine(&plot);
    line->setPen(QPen(colour, 1.5, Qt::DashLine));
    // Items start on the plot's main axes, so without this a line meant for the right axis would
    // be placed by the left one.
    for (QCPItemPosition* point : {line->point1, line->point2})
        point->setAxes(plot.xAxis, valueAxis);
    // A straight line runs on past both points, so two different x values at one height suffice
    // for any date range.
    line->point1->setCoords(0, value);
    line->point2->setCoords(1, value);
    auto* label = new QCPItemText(&plot);
    label->setColor(colour);
    label->setText(name);
    label->position->setAxes(plot.xAxis, valueAxis);
    // The x is a fraction of the axis rectangle and the y a plot value: the label stays at the
    // left edge when the date range is set later, yet follows its line.
    label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    label->position->setTypeY(QCPItemPosition::ptPlotCoords);
    label->position->setCoords(0, value);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label->setPadding(QMargins(4, 0, 0, 1));
}

} // namespace

// The readings pointers must not be null. They are needed during this call alone, as the graphs
// keep copies of the values.
void ShowCurves(QCustomPlot& plot, const std::vector<TestCurve>& curves) {
    // Curves rise to the right: the lower right corner stays free.
    Clear(plot, Qt::AlignBottom | Qt::AlignRight);
    UseOhmsAxis(plot.yAxis, PlotText("Resistance"));
    plot.xAxis->setLabel(PlotText("Time since START (min)"));
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0;
    // At least one minute, so that an empty or very short overlay still has an axis with some
    // width.
    double longest = 1;
    for (std::size_t n = 0; n < curves.size(); ++n) {
        QCPGraph* graph = plot.addGraph();
        graph->setName(curves[n].name);
        // The colours repeat when they run out: a third curve has the first one's colour.
        graph->setPen(QPen(kCurveColours[n % std::size(kCurveColours)], 2));
        QVector<double> minutes, ohms;
        for (const RunRecord& record : *curves[n].readings) {
            minutes.push_back(record.seconds / 60);
            // A gap (OVER, unreadable, lost) breaks the line.
            ohms.push_back(record.ohms ? *record.ohms : std::numeric_limits<double>::quiet_NaN());
            // A zero or negative reading stays in the data but must not pull the range down to
            // where a logarithmic axis cannot go.
            if (record.ohms && *record.ohms > 0) {
                lowest = std::min(lowest, *record.ohms);
                highest = std::max(highest, *record.ohms);
            }
            longest = std::max(longest, record.seconds / 60);
        }
        // The last argument says that the points are already sorted, so the readings have to come
        // in order of time.
        graph->setData(minutes, ohms, true);
    }
    // Leaves 3 % free on the right: a 10 minute test gives 0 to 10.3.
    plot.xAxis->setRange(0, longest * 1.03);
    plot.yAxis->setRange(OhmsRange(lowest, highest));
    plot.replot();
}

// The tests must come oldest first: the first and last set the date range, and the last one's
// reference temperature labels the axis. The figures are plotted as stored, not corrected again to
// that temperature.
void ShowTrend(QCustomPlot& plot, const Asset& asset, const std::vector<StoredTest>& tests) {
    // An ageing winding falls to the right, and the PI keeps to the lower half of its axis.
    Clear(plot, Qt::AlignTop | Qt::AlignRight);
    const double reference =
        tests.empty() ? kMachineReferenceC : tests.back().figures.correction.referenceC;
    UseOhmsAxis(plot.yAxis, PlotText("R at 1 min, corrected to %1 °C").arg(reference));
    auto dates = QSharedPointer<QCPAxisTickerDateTime>::create();
    dates->setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
    plot.xAxis->setTicker(dates);
    plot.xAxis->setLabel(PlotText("Test date"));
    plot.yAxis2->setVisible(true);
    plot.yAxis2->setLabel(PlotText("PI"));

    QCPGraph* pi = plot.addGraph(plot.xAxis, plot.yAxis2);
    pi->setName(PlotText("PI"));
    pi->setPen(QPen(kPiColour, 1.5));
    pi->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 7));

    // A line per measuring point, so that the weakest phase stands out; tests of one run on a
    // line of their own. A point measured again in one test (a step-voltage test) is drawn by
    // its first step.
    std::map<std::string, QCPGraph*> resistanceByPoint;
    // Holds the test key and point of the placed tests met so far, so the first in list order is
    // the one drawn.
    std::set<std::pair<std::string, std::string>> drawn;
    const auto resistanceOf = [&](const std::string& point) {
        // Looking up a new point inserts a null entry, so the map has already grown when the
        // colour is picked. The first point met gets index 0; an unnamed point met earlier counts
        // as well.
        QCPGraph*& graph = resistanceByPoint[point];
        if (!graph) {
            graph = plot.addGraph(plot.xAxis, plot.yAxis);
            const QColor colour =
                point.empty()
                    ? kResistanceColour
                    : kPointColours[(resistanceByPoint.size() - 1) % std::size(kPointColours)];
            graph->setName(
                point.empty()
                    ? PlotText("R at 1 min, corrected")
                    : PlotText("R at 1 min, corrected: %1").arg(QString::fromStdString(point)));
            graph->setPen(QPen(colour, 2));
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 7));
        }
        return graph;
    };
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0;
    double mostPi = 0;
    for (const StoredTest& test : tests) {
        // Stored times are milliseconds, the axis wants seconds.
        const double when = static_cast<double>(test.startWallMs) / 1000;
        const std::string point = test.place ? test.place->point : std::string();
        // The pair is noted before any figure is looked at, so a first step without a resistance
        // still keeps the later steps out, their PI included.
        if (test.place && !drawn.emplace(test.place->testKey, point).second)
            continue;
        // The graph is made on the first usable value, so a point without one gets no legend
        // entry.
        if (const auto& ohms = test.figures.r1minCorrected; ohms && *ohms > 0) {
            resistanceOf(point)->addData(when, *ohms);
            lowest = std::min(lowest, *ohms);
            highest = std::max(highest, *ohms);
        }
        if (test.figures.pi) {
            pi->addData(when, *test.figures.pi);
            mostPi = std::max(mostPi, *test.figures.pi);
        }
    }

    if (asset.kind == AssetKind::RotatingMachine) {
        if (asset.winding)
            if (const auto minimum = MinimumResistance(*asset.winding, asset.ratedKv)) {
                MinimumLine(
                    plot, plot.yAxis, *minimum, QColor(200, 0, 0),
                    PlotText("Minimum R %1").arg(QString::fromStdString(OhmsText(*minimum))));
                // Widening the range keeps the minimum in view even when the tests lie far above
                // it.
                lowest = std::min(lowest, *minimum);
                highest = std::max(highest, *minimum);
            }
        if (asset.insulationClass) {
            const double minimum = MinimumPolarisationIndex(*asset.insulationClass);
            MinimumLine(plot, plot.yAxis2, minimum, QColor(200, 110, 0),
                        PlotText("Minimum PI %1").arg(minimum, 0, 'f', 1));
            mostPi = std::max(mostPi, minimum);
        }
    }

    const double first = tests.empty() ? 0 : static_cast<double>(tests.front().startWallMs) / 1000;
    const double last = tests.empty() ? 0 : static_cast<double>(tests.back().startWallMs) / 1000;
    // Tests 100 days apart get 5 days on either side; a single test has no span and gets one day.
    const double margin = std::max((last - first) * 0.05, kDaySeconds);
    plot.xAxis->setRange(first - margin, last + margin);
    plot.yAxis->setRange(OhmsRange(lowest, highest));
    // A highest PI of 4 gives an axis up to 5.2; lower ones leave it at 5.
    plot.yAxis2->setRange(0, std::max(mostPi * 1.3, 5.0));
    plot.replot();
}

// Nothing is cleared here, so a second call without ShowTrend in between would draw the marks
// twice.
void MarkStepVoltageFlags(QCustomPlot& plot, const std::vector<StoredStepVoltage>& tests) {
    for (const StoredStepVoltage& test : tests) {
        if (!test.figures.flagged)
            continue;
        const double when = static_cast<double>(test.startWallMs) / 1000;
        auto* line = new QCPItemStraightLine(&plot);
        line->setPen(QPen(kFlagColour, 1.5, Qt::DashLine));
        // Two points at the same date make the line upright; it runs past both, so their heights
        // do not matter.
        line->point1->setCoords(when, 0);
        line->point2->setCoords(when, 1);
        auto* label = new QCPItemText(&plot);
        label->setColor(kFlagColour);
        label->setText(PlotText("step voltage flagged"));
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        // The ratio counts downwards from the top of the axis rectangle, so 1 is the bottom edge.
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        // At the foot of the line (the legend keeps the top right), on the side with room.
        label->position->setCoords(when, 1);
        // Past the middle the text goes to the left of its line, so that the right edge does not
        // cut it off.
        const bool rightHalf = when > plot.xAxis->range().center();
        label->setPositionAlignment((rightHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        label->setPadding(rightHalf ? QMargins(0, 0, 4, 2) : QMargins(4, 0, 0, 2));
    }
    plot.replot();
}

void ShowStepVoltage(QCustomPlot& plot, const StepVoltageFigures& figures) {
    // A resistance that holds keeps to the top; one that falls leaves the lower left corner free.
    Clear(plot, Qt::AlignBottom | Qt::AlignLeft);
    UseOhmsAxis(plot.yAxis, PlotText("R at the end of the step"));
    plot.xAxis->setLabel(PlotText("Test voltage (V)"));
    QCPGraph* ends = plot.addGraph();
    ends->setName(PlotText("R at the end of each step"));
    ends->setPen(QPen(kResistanceColour, 2));
    ends->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 7));
    QCPGraph* flagged = plot.addGraph();
    flagged->setName(PlotText("Flagged: fell more than the limit"));
    // Without a line this graph draws rings alone, wide enough (15) to surround the discs (7) of
    // the other graph at the same points.
    flagged->setLineStyle(QCPGraph::lsNone);
    flagged->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(kFlagColour, 2), Qt::NoBrush, 15));
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0;
    for (const StepVoltageFigures::Step& step : figures.steps) {
        // A step without a usable value is left out, so the line joins its neighbours directly
        // instead of breaking.
        if (!step.ohms || !(*step.ohms > 0))
            continue;
        ends->addData(step.volts, *step.ohms);
        if (step.flagged)
            flagged->addData(step.volts, *step.ohms);
        lowest = std::min(lowest, *step.ohms);
        highest = std::max(highest, *step.ohms);
    }
    if (flagged->dataCount() == 0)
        flagged->removeFromLegend();
    // Expects the steps in rising voltage: 500 to 2500 V gives a margin of 160 and an axis from
    // 340 to 2660.
    const double first = figures.steps.empty() ? 0 : figures.steps.front().volts;
    const double last = figures.steps.empty() ? 1000 : figures.steps.back().volts;
    const double margin = std::max((last - first) * 0.08, 25.0);
    plot.xAxis->setRange(first - margin, last + margin);
    plot.yAxis->setRange(OhmsRange(lowest, highest));
    plot.replot();
}
