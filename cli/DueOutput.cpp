/*
 * Turns a list of due assets into aligned text or one line of JSON, keeping the order given. Both
 * forms take the due day from DueDateText and the last test from DateText, while the JSON adds
 * both instants in milliseconds. Nothing is filtered here: withinDays is only reported, so the
 * caller selects the assets.
 */
#include "cli/DueOutput.h"

#include "cli/HistoryOutput.h"
#include "cli/JsonText.h"
#include "cli/TextColumns.h"
#include "engine/Format.h"
#include "history/RecordKeys.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace {

constexpr char kOverdueMark[] = "overdue";
constexpr char kNeverTested[] = "never";

// "2024-07-05": the day a test is due, in local time.
std::string DueDateText(std::int64_t wallMs) {
    // The same instant can give another day on a machine in another time zone.
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString("yyyy-MM-dd").toStdString();
}

QJsonObject DueAssetJson(const DueAsset& due) {
    const Asset& asset = due.asset;
    QJsonObject object;
    object["id"] = JsonString(asset.id);
    object["description"] = JsonString(asset.description);
    object["location"] = JsonString(asset.location);
    object["kind"] = JsonString(KeyOf(asset.kind));
    // An asset without an interval gets 0, so the field stays a number.
    object["test_interval_months"] = asset.testIntervalMonths.value_or(0);
    object["procedure"] = JsonString(asset.procedure);
    // A default QJsonValue is null, so an asset never tested keeps both last-test fields.
    object["last_test"] =
        due.lastTestWallMs ? JsonString(DateText(*due.lastTestWallMs)) : QJsonValue();
    object["last_test_ms"] =
        due.lastTestWallMs ? QJsonValue(static_cast<double>(*due.lastTestWallMs)) : QJsonValue();
    object["due"] = JsonString(DueDateText(due.dueWallMs));
    // A double holds whole milliseconds exactly up to 2^53, far beyond present dates.
    object["due_ms"] = static_cast<double>(due.dueWallMs);
    object["overdue"] = due.overdue;
    return object;
}

} // namespace

std::string DueText(const std::vector<DueAsset>& due, int withinDays) {
    if (due.empty())
        return Format("No asset's test is due within %d days.\n", withinDays);
    // The header is a row too, so AlignedRows receives it with the data.
    std::vector<std::array<std::string, 6>> rows = {
        {"asset", "kind", "location", "last test", "due", ""}};
    for (const DueAsset& asset : due)
        rows.push_back({asset.asset.id, std::string(KeyOf(asset.asset.kind)), asset.asset.location,
                        asset.lastTestWallMs ? DateText(*asset.lastTestWallMs) : kNeverTested,
                        DueDateText(asset.dueWallMs), asset.overdue ? kOverdueMark : ""});
    return AlignedRows(rows);
}

std::string DueJson(const std::vector<DueAsset>& due, int withinDays) {
    QJsonArray list;
    for (const DueAsset& asset : due)
        list.append(DueAssetJson(asset));
    QJsonObject object;
    object["within_days"] = withinDays;
    object["assets"] = list;
    // Compact JSON has no line end of its own.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}
