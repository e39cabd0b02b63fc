/*
 * Builds the HTML of an asset's page from records the caller has already read: the record as a
 * definition list, the trend chart, the table of tests, the tests of several measurements and a
 * closing note, all set into the common page frame. AssetRecord stands apart so that other pages
 * can show the same list.
 */
#include "web/AssetPage.h"

#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "history/RecordKeys.h"
#include "web/ChartData.h"
#include "web/HtmlText.h"
#include "web/PageFrame.h"
#include "web/RequestPath.h"
#include "web/TestsTable.h"

#include <utility>

QString AssetRecord(const Asset& asset) {
    const std::pair<const char*, std::string> fields[] = {
        {"ID", asset.id},
        {"Description", asset.description},
        {"Location", asset.location},
        {"Kind", std::string(KeyOf(asset.kind))},
        {"Rated voltage", NumberOrNone(asset.ratedKv, "%g kV")},
        {"Insulation class",
         asset.insulationClass ? std::string(KeyOf(*asset.insulationClass)) : kNoValue},
        {"Winding", asset.winding ? std::string(KeyOf(*asset.winding)) : kNoValue},
        {"Test interval", asset.testIntervalMonths
                              ? std::to_string(*asset.testIntervalMonths) + " months"
                              : std::string("not planned")},
        {"Procedure", asset.procedure},
    };
    QString html = QStringLiteral("<dl class=\"record\">");
    // Both values go into one arg() call, which fills the markers in a single pass; a "%1" typed
    // into a description is therefore not taken for a marker.
    for (const auto& [name, value] : fields)
        html +=
            QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(QLatin1String(name), HtmlEscaped(value));
    return html + QStringLiteral("</dl>");
}

QString AssetPage(const Asset& asset, const std::vector<StoredTest>& tests,
                  const std::vector<Comparison>& comparisons, const WebContext& context) {
    QString body = AssetRecord(asset);
    body += ChartElement(QStringLiteral("trend"),
                         QStringLiteral("Corrected R at 1 min and PI over the tests"),
                         TrendChart(tests));
    body += QStringLiteral("<h2>Tests</h2>") + TestsTable(tests, comparisons);
    const std::vector<TestOfSeveral> testsOfSeveral = TestsOfSeveral(tests);
    // Without such tests the heading is left out too, instead of standing over an empty list.
    if (!testsOfSeveral.empty()) {
        body += QStringLiteral("<h2>Tests of several measurements, each as a whole</h2><ul>");
        for (const auto& [measurements, result] : testsOfSeveral)
            body += QStringLiteral("<li>%1</li>")
                        .arg(HtmlEscaped(TestOfSeveralText(measurements, result)));
        body += QStringLiteral("</ul>");
    }
    // The share is a fraction, so 0.5 shows as 50 %. The ID is filled in last because its path
    // segment may hold percent signs, which a later arg() could take for markers. It is made a
    // path segment first and escaped for HTML second, as it lands inside an attribute.
    body += QStringLiteral("<p>⚑ below baseline: the corrected R at 1 min is below %1 % of the "
                           "baseline's, this program's choice (a setting), not a figure of any "
                           "standard. The same as JSON: <a href=\"/api/assets/%2/tests\">"
                           "/api/assets/…/tests</a>.</p>")
                .arg(context.settings.baselineShare * 100)
                .arg(HtmlEscaped(PathSegmentOf(asset.id)));
    return FramedPage({QStringLiteral("Asset ") + QString::fromStdString(asset.id), body, true},
                      context);
}
