/*
 * Answers the JSON requests for the assets, one asset's tests, a single test and the tests due.
 * Each handler reads through the context's store, builds JSON with the helpers of the command
 * line, so both give the same fields, and wraps it in a reply. The store tells of trouble through
 * Failed() and not through its results, so a handler asks it before an empty or missing result is
 * taken at its word.
 */
#include "web/ApiRoutes.h"

#include "cli/DueOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/RecordOutput.h"
#include "web/HistoryReads.h"
#include "web/RequestPath.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace {

QByteArray CompactJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A missing asset or test, or a history that failed while looking.
HttpReply MissingOrFailed(const WebContext& context) {
    // A failed read also finds nothing, so the store is asked first; otherwise a broken history
    // would be reported as an asset or test that does not exist.
    return context.store.Failed() ? HistoryFailedReply(context.store, context.title)
                                  : NotFoundReply();
}

} // namespace

HttpReply AssetsApi(WebContext& context) {
    const std::vector<AssetSummary> assets =
        context.store.FindAssets("", std::numeric_limits<int>::max());
    if (context.store.Failed())
        return HistoryFailedReply(context.store, context.title);
    QJsonArray list;
    for (const AssetSummary& summary : assets) {
        QJsonObject object = AssetJson(summary.asset);
        // An asset without tests has no last date: both last_test fields are then null (a default
        // QJsonValue), not a date made from a meaningless time.
        const bool tested = summary.tests > 0;
        object["tests"] = summary.tests;
        object["last_test"] = tested ? JsonString(DateText(summary.lastTestWallMs)) : QJsonValue();
        // QJsonValue keeps numbers as doubles. Milliseconds since 1970 are around 1.7e12, far
        // below 2^53, so none are lost.
        object["last_test_ms"] =
            tested ? QJsonValue(static_cast<double>(summary.lastTestWallMs)) : QJsonValue();
        list.append(object);
    }
    return JsonReply(CompactJson({{"assets", list}}));
}

HttpReply AssetTestsApi(WebContext& context, const std::string& assetId) {
    const std::optional<AssetHistory> history = ReadAssetHistory(context, assetId);
    if (!history)
        return MissingOrFailed(context);
    return JsonReply(QByteArray::fromStdString(
        HistoryJson(history->asset, history->tests, history->comparisons)));
}

HttpReply TestApi(WebContext& context, std::int64_t testId) {
    const std::optional<TestInHistory> found = ReadTestInHistory(context, testId);
    if (!found)
        return MissingOrFailed(context);
    // This is a further read after the test was found and can fail by itself; without the check
    // below, the reply could show a test with no readings.
    const std::vector<RunRecord> readings = context.store.Readings(testId);
    if (context.store.Failed())
        return HistoryFailedReply(context.store, context.title);
    QJsonArray list;
    for (const RunRecord& reading : readings)
        list.append(
            QJsonDocument::fromJson(QByteArray::fromStdString(JsonLine(reading, 1))).object());
    // A measurement of a test of several comes with the test as a whole.
    QJsonValue testOfSeveral;
    // Stays null unless the test has a place and a group carries the same test key. The place is
    // tested before its key is read, as a test may have none.
    for (const auto& [measurements, result] : TestsOfSeveral(found->history.tests))
        if (found->Test().place &&
            measurements.front()->place->testKey == found->Test().place->testKey)
            testOfSeveral = TestOfSeveralJson(measurements, result);
    return JsonReply(CompactJson({{"asset", AssetJson(found->history.asset)},
                                  {"test", TestJson(found->Test(), found->TestComparison())},
                                  {"test_of_several", testOfSeveral},
                                  {"readings", list}}));
}

HttpReply DueApi(WebContext& context, const QUrlQuery& query) {
    // A value that is not accepted is answered with BadRequest before the store is read.
    const std::optional<int> within = WithinDaysOf(query);
    if (!within)
        return TextReply(
            HttpReply::Status::BadRequest,
            QStringLiteral("within takes whole days from 0 to %1").arg(kMostWithinDays));
    const std::vector<DueAsset> due =
        context.store.DueWithin(*within, QDateTime::currentMSecsSinceEpoch());
    if (context.store.Failed())
        return HistoryFailedReply(context.store, context.title);
    return JsonReply(QByteArray::fromStdString(DueJson(due, *within)));
}
