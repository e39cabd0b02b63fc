/*
 * Chooses the reply to a request by comparing its path segments, and turns what the history gives
 * into an HTML page, a JSON reply, a PDF report or a static file. Route is the way in: replies
 * over the whole fleet go through the shared cache, keyed by user, path and query and marked with
 * the state of the history, while other requests go straight to RouteAnew. The page routes read
 * first and ask the store afterwards whether it failed, so that a history that cannot be read is
 * not shown as an empty or unknown one.
 */
#include "web/WebRoutes.h"

#include "web/ApiRoutes.h"
#include "web/AssetPage.h"
#include "web/FleetPage.h"
#include "web/FleetRows.h"
#include "web/HistoryReads.h"
#include "web/ReportRoute.h"
#include "web/RequestPath.h"
#include "web/StaticFiles.h"
#include "web/TestPage.h"

#include <QDateTime>

namespace {

HttpReply FleetRoute(const QUrlQuery& query, WebContext& context) {
    const std::optional<FleetFilter> filter = FleetFilterOf(query);
    if (!filter)
        return TextReply(HttpReply::Status::BadRequest,
                         QStringLiteral("show takes overdue, due, failed or flagged; within "
                                        "whole days from 0 to %1")
                             .arg(kMostWithinDays));
    const std::vector<FleetRow> rows =
        FleetRows(context.store, context.settings, *filter, QDateTime::currentMSecsSinceEpoch());
    // Checked before the rows are used: after a failed read they may be missing or incomplete, and
    // the page would pass for a fleet with little in it.
    if (context.store.Failed())
        return HistoryFailedReply(context.store, context.title);
    return HtmlReply(FleetPage(rows, *filter, context));
}

HttpReply AssetRoute(const QString& assetId, WebContext& context) {
    const std::optional<AssetHistory> history = ReadAssetHistory(context, assetId.toStdString());
    // The missing value has two causes, and only the store tells them apart: a failed read gets
    // the history's error reply, an asset that is not there a 404.
    if (!history)
        return context.store.Failed() ? HistoryFailedReply(context.store, context.title)
                                      : NotFoundReply();
    return HtmlReply(AssetPage(history->asset, history->tests, history->comparisons, context));
}

// The page's data: for a measurement of a test of several, every measurement of that test,
// compared within the asset's history, and the R(t) of each.
std::optional<TestPageData> ReadTestPage(WebContext& context, std::int64_t testId) {
    const std::optional<TestInHistory> found = ReadTestInHistory(context, testId);
    if (!found)
        return std::nullopt;
    // A reference into `found`, which therefore has to outlive the uses of `test` below.
    const StoredTest& test = found->Test();
    // The three empty lists are the measurements, their comparisons and the curves, filled below.
    TestPageData data{found->history.asset, test, found->TestComparison(), {}, {}, {}};
    const AssetHistory& history = found->history;
    for (std::size_t i = 0; i < history.tests.size(); ++i) {
        const StoredTest& other = history.tests[i];
        // Tests without a place do not match, so a test standing alone leaves both lists empty.
        // The test asked for is not left out: it matches its own key and takes its place among the
        // others.
        if (test.place && other.place && other.place->testKey == test.place->testKey) {
            data.measurements.push_back(other);
            // Taken by the same index as the test, and added in the same step, so that entry i of
            // one list belongs to entry i of the other.
            data.measurementComparisons.push_back(history.comparisons[i]);
        }
    }
    // A test without a place still gets its one curve, though the list of measurements stays
    // empty.
    const std::vector<StoredTest> drawn =
        data.measurements.empty() ? std::vector<StoredTest>{test} : data.measurements;
    for (const StoredTest& measurement : drawn) {
        // Both parts go to one arg call, which fills them in a single pass, so a point whose name
        // holds "%2" is left as it is. A measurement without a test voltage is labelled 0 V.
        const QString label =
            measurement.place
                ? QStringLiteral("%1 at %2 V")
                      .arg(QString::fromStdString(measurement.place->point),
                           QString::number(measurement.conditions.testVolts.value_or(0)))
                : QStringLiteral("Test %1").arg(measurement.id);
        data.curves.push_back({label, context.store.Readings(measurement.id)});
        // Asked after each read, so that a page with some curves missing is not made. TestRoute
        // finds the same failure in the store and answers with it instead of a 404.
        if (context.store.Failed())
            return std::nullopt;
    }
    return data;
}

HttpReply TestRoute(const QString& segment, WebContext& context) {
    const std::optional<std::int64_t> testId = TestIdOf(segment);
    if (!testId)
        return NotFoundReply();
    const std::optional<TestPageData> data = ReadTestPage(context, *testId);
    if (!data)
        return context.store.Failed() ? HistoryFailedReply(context.store, context.title)
                                      : NotFoundReply();
    return HtmlReply(TestPage(*data, context));
}

// /report/N.pdf
HttpReply PdfRoute(const QString& segment, WebContext& context) {
    const QString suffix = QStringLiteral(".pdf");
    // "12.pdf" loses its four last characters and is read as test 12; "12" without the suffix is
    // not found.
    const std::optional<std::int64_t> testId =
        segment.endsWith(suffix) ? TestIdOf(segment.chopped(suffix.size())) : std::nullopt;
    return testId ? ReportRoute(context, *testId) : NotFoundReply();
}

// `path` is what follows "api": /api/assets/X/tests comes in as "assets", "X", "tests". The sizes
// are tested before the elements, since indexing beyond a QStringList's end is not allowed.
HttpReply ApiRoute(const QStringList& path, const QUrlQuery& query, WebContext& context) {
    if (path == QStringList{"assets"})
        return AssetsApi(context);
    if (path.size() == 3 && path[0] == "assets" && path[2] == "tests")
        return AssetTestsApi(context, path[1].toStdString());
    if (path.size() == 2 && path[0] == "tests") {
        const std::optional<std::int64_t> testId = TestIdOf(path[1]);
        return testId ? TestApi(context, *testId) : NotFoundReply();
    }
    if (path == QStringList{"due"})
        return DueApi(context, query);
    return NotFoundReply();
}

HttpReply RouteAnew(const QStringList& segments, const QUrlQuery& query, WebContext& context) {
    // The root path is one empty segment, not an empty list.
    if (segments == QStringList{""})
        return FleetRoute(query, context);
    if (segments.size() == 2 && segments[0] == "asset")
        return AssetRoute(segments[1], context);
    if (segments.size() == 2 && segments[0] == "test")
        return TestRoute(segments[1], context);
    if (segments.size() == 2 && segments[0] == "report")
        return PdfRoute(segments[1], context);
    if (segments.size() == 2 && segments[0] == "static")
        return StaticFile(segments[1]).value_or(NotFoundReply());
    // A bare /api has one segment and falls through to the 404.
    if (segments.size() > 1 && segments[0] == "api")
        return ApiRoute(segments.mid(1), query, context);
    return NotFoundReply();
}

// The fleet, the list of assets and the tests due: what everyone asks for, over every asset.
bool IsOverTheFleet(const QStringList& segments) {
    // Compares whole lists, so a single asset's page or tests are not kept in the cache. The query
    // plays no part here; it goes into the key in Route.
    return segments == QStringList{""} || segments == QStringList{"api", "assets"} ||
           segments == QStringList{"api", "due"};
}

} // namespace

HttpReply Route(const QStringList& segments, const QUrlQuery& query, WebContext& context) {
    if (!IsOverTheFleet(segments))
        return RouteAnew(segments, query, context);
    // Read before the reply is made: if the history changes meanwhile, newer rows may be kept
    // under the older mark, but older rows are not kept under the newer one.
    const std::optional<std::string> mark = context.store.ChangeMark();
    if (!mark)
        return HistoryFailedReply(context.store, context.title);
    // A page names who is logged in: each user has pages of their own.
    const std::string key = context.user.value_or(std::string()) + '\n' +
                            segments.join('/').toStdString() + '?' +
                            query.toString(QUrl::FullyEncoded).toStdString();
    return context.replies.Reply(
        key, *mark, std::chrono::steady_clock::now(),
        [&] { return RouteAnew(segments, query, context); }, &context.store);
}
