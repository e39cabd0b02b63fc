/*
 * Turns stored tests or readings into the JSON object a chart is drawn from, and wraps such an
 * object in the markup that carries it. TrendChart and CurveChart share the small builders and tie
 * a series to its axis by id, so the "ohms" or "ratio" of a series must match an Axis of the same
 * chart. ChartElement takes the result of either.
 */
#include "web/ChartData.h"

#include "engine/Utf8Text.h"
#include "web/HtmlText.h"

#include <QJsonArray>
#include <map>

namespace {

QJsonObject Axis(const char* id, const char* title, bool log, const char* side) {
    return {{"id", id}, {"title", title}, {"log", log}, {"side", side}};
}

QJsonObject Series(const QString& label, const char* axis, const QJsonArray& points) {
    return {{"label", label}, {"axis", axis}, {"points", points}};
}

QJsonArray Point(double x, double y) {
    return {x, y};
}

} // namespace

QJsonObject TrendChart(const std::vector<StoredTest>& tests) {
    // By point, in the order the points first come; "" for tests of one run.
    std::vector<std::string> points;
    // Holds a point's two lines, first R and second PI. The map sorts by name, so the vector is
    // what keeps the order of appearance.
    std::map<std::string, std::pair<QJsonArray, QJsonArray>> byPoint;
    for (const StoredTest& test : tests) {
        const std::string point = test.place ? test.place->point : std::string();
        // Asked before byPoint[point] below, which creates the entry.
        if (!byPoint.contains(point))
            points.push_back(point);
        auto& [ohms, pi] = byPoint[point];
        const double when = static_cast<double>(test.startWallMs);
        // Each figure is added by itself: a test with R but no PI adds to one line only.
        if (test.figures.r1minCorrected)
            ohms.append(Point(when, *test.figures.r1minCorrected));
        if (test.figures.pi)
            pi.append(Point(when, *test.figures.pi));
    }
    QJsonArray series;
    // Tests without a place and tests at point A together give four series: "R 1 min corrected",
    // "PI", "R 1 min corrected A" and "PI A".
    for (const std::string& point : points) {
        const QString at = point.empty() ? QString() : QStringLiteral(" ") + QStringOfUtf8(point);
        series.append(
            Series(QStringLiteral("R 1 min corrected") + at, "ohms", byPoint[point].first));
        series.append(Series(QStringLiteral("PI") + at, "ratio", byPoint[point].second));
    }
    return {{"x", QJsonObject{{"title", "Test date"}, {"dates", true}}},
            {"axes", QJsonArray{Axis("ohms", "R 1 min corrected (Ω)", true, "left"),
                                Axis("ratio", "PI", false, "right")}},
            {"series", series}};
}

QJsonObject CurveChart(const std::vector<LabelledReadings>& curves) {
    QJsonArray series;
    for (const LabelledReadings& curve : curves) {
        QJsonArray points;
        // A reading without ohms leaves no point on the curve.
        for (const RunRecord& reading : curve.readings)
            if (reading.ohms)
                points.append(Point(reading.seconds, *reading.ohms));
        series.append(Series(curve.label, "ohms", points));
    }
    return {{"x", QJsonObject{{"title", "Time (s)"}, {"dates", false}}},
            {"axes", QJsonArray{Axis("ohms", "R (Ω)", true, "left")}},
            {"series", series}};
}

QString ChartElement(const QString& id, const QString& caption, const QJsonObject& chart) {
    // A script element's content is not decoded as HTML text is, so the JSON goes through
    // ScriptJson instead of HtmlEscaped.
    return QStringLiteral("<figure class=\"chart\"><figcaption>%1</figcaption>"
                          "<canvas id=\"%2\" width=\"800\" height=\"360\"></canvas>"
                          "<script type=\"application/json\" class=\"chart-data\" "
                          "data-canvas=\"%2\">%3</script></figure>")
        .arg(HtmlEscaped(caption), HtmlEscaped(id), ScriptJson(chart));
}
