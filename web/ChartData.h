#pragma once
#include "engine/RunRecord.h"
#include "history/HistoryStore.h"

#include <QJsonObject>
#include <QString>
#include <vector>

// The data of a page's charts, which kesto-web.js draws with Chart.js: a <canvas> and beside it
// the data as JSON in a <script type="application/json" class="chart-data"> element, so that
// the page carries no script of its own and reads without JavaScript.
//   {"x":{"title":..,"dates":bool},"axes":[{"id":..,"title":..,"log":bool,"side":..}],
//    "series":[{"label":..,"axis":..,"points":[[x,y],...]}]}

// The corrected R at 1 min (logarithmic) and the PI over the test dates, a line per measuring
// point where the tests have several.
QJsonObject TrendChart(const std::vector<StoredTest>& tests);

// R(t) of one or more measurements, each named by its label.
struct LabelledReadings {
    QString label;
    std::vector<RunRecord> readings;
};
QJsonObject CurveChart(const std::vector<LabelledReadings>& curves);

// The chart's canvas and data element; `id` names the canvas within the page.
QString ChartElement(const QString& id, const QString& caption, const QJsonObject& chart);
