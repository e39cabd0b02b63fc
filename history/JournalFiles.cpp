/*
 * Keeps what is known of a run in a JSON file beside its journal, and finds the journals in a
 * folder that have such a file. Each part of the record has a pair of functions, one building its
 * JSON object and one reading it back, and the two must agree on the key names. Reading is
 * lenient: a missing or mistyped member becomes a default or an absent value, and only a file that
 * cannot be opened or is not a JSON object gives nothing. The journal's path is the one input that
 * ties everything together, as both the test file's path and the run key are derived from it.
 */
#include "history/JournalFiles.h"

#include "engine/SafeFileWriter.h"
#include "engine/Utf8Text.h"
#include "history/ProcedurePlan.h"
#include "history/RecordKeys.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Matched byte for byte, so a name ending in .CSV does not count as a journal.
constexpr std::string_view kJournalSuffix = ".csv";
constexpr std::string_view kTestFileSuffix = ".test.json";

// Optional numbers are left out when absent, so that a reader never mistakes a 0 for a value.
void PutNumber(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value)
        object.insert(key, *value);
}
// A missing key, a null and a number written as a string such as "40" all give nothing, while a
// stored 0 comes back as 0.
std::optional<double> NumberOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}
// Gives an empty string when the key is missing or its value is not a string.
std::string StringOf(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}

// A choice read back from its key; an unknown or missing key leaves the default.
template <typename Choice>
std::optional<Choice> ChoiceOf(const QJsonObject& object, const char* key,
                               std::optional<Choice> (*fromKey)(std::string_view)) {
    // The result is empty when `fromKey` does not know the text. Callers with a default add it
    // through value_or, as for kind and purpose; the others, such as winding and ending, stay
    // absent.
    return fromKey(object.value(key).toString().toStdString());
}

// The four strings are written even when empty, and the kind even when nobody chose it. A key's
// presence therefore does not show that the field was given; the separate "given" list does.
QJsonObject AssetJson(const Asset& asset) {
    QJsonObject object{{"id", QStringOfUtf8(asset.id)},
                       {"description", QStringOfUtf8(asset.description)},
                       {"location", QStringOfUtf8(asset.location)},
                       {"kind", QStringOfUtf8(KeyOf(asset.kind))}};
    PutNumber(object, "ratedKv", asset.ratedKv);
    if (asset.insulationClass)
        object.insert("insulationClass", QStringOfUtf8(KeyOf(*asset.insulationClass)));
    if (asset.winding)
        object.insert("winding", QStringOfUtf8(KeyOf(*asset.winding)));
    if (asset.testIntervalMonths)
        object.insert("testIntervalMonths", *asset.testIntervalMonths);
    if (!asset.procedure.empty())
        object.insert("procedure", QStringOfUtf8(asset.procedure));
    return object;
}

// An empty object gives an asset with an empty ID, which JournalsWithTestFile() takes as a run
// without an asset.
Asset AssetOf(const QJsonObject& object) {
    Asset asset;
    asset.id = StringOf(object, "id");
    asset.description = StringOf(object, "description");
    asset.location = StringOf(object, "location");
    asset.kind = ChoiceOf(object, "kind", AssetKindFromKey).value_or(asset.kind);
    asset.ratedKv = NumberOf(object, "ratedKv");
    asset.insulationClass = ChoiceOf(object, "insulationClass", InsulationClassFromKey);
    asset.winding = ChoiceOf(object, "winding", WindingTypeFromKey);
    // JSON numbers are read as double, and the cast drops a fraction: 12.9 becomes 12 months.
    if (const std::optional<double> months = NumberOf(object, "testIntervalMonths"))
        asset.testIntervalMonths = static_cast<int>(*months);
    asset.procedure = StringOf(object, "procedure");
    return asset;
}

// The record's fields as the test file names them: the keys of their values.
constexpr std::pair<RecordField, const char*> kFieldKeys[] = {
    {RecordField::Description, "description"},
    {RecordField::Location, "location"},
    {RecordField::Kind, "kind"},
    {RecordField::RatedKv, "ratedKv"},
    {RecordField::InsulationClass, "insulationClass"},
    {RecordField::Winding, "winding"},
    {RecordField::TestInterval, "testIntervalMonths"},
    {RecordField::Procedure, "procedure"},
    {RecordField::Purpose, "purpose"},
    {RecordField::Operator, "operator"},
    {RecordField::Ambient, "ambientC"},
    {RecordField::Insulation, "insulationC"},
    {RecordField::Humidity, "humidityPercent"},
    {RecordField::CalibrationDue, "calibrationDue"},
    {RecordField::TypedFactor, "typedFactor"},
    {RecordField::Notes, "notes"},
};

// An empty set still makes an array, which GivenOf() reads as "nothing given". That differs from a
// file without the key, where the fields are worked out from the values.
QJsonArray GivenJson(RecordFields given) {
    QJsonArray keys;
    for (const auto& [field, key] : kFieldKeys)
        if (given.Has(field))
            keys.append(QLatin1String(key));
    return keys;
}

// The fields a test file gives. One written before files named them gave every field, empty or
// not, and replaced the asset's with them: it is taken as giving the asset's fields it holds a
// value of, so that an empty one never clears what the history knows. Its kind is always there,
// the default when none was given: only another kind counts as given.
RecordFields GivenOf(const QJsonValue& value, const Asset& asset) {
    // The list is taken at its word, even when empty. A name that is not in kFieldKeys matches
    // nothing and is skipped, so an unknown field does not spoil the rest.
    if (value.isArray()) {
        RecordFields given;
        for (const QJsonValue key : value.toArray())
            for (const auto& [field, name] : kFieldKeys)
                if (key.toString() == QLatin1String(name))
                    given.Add(field);
        return given;
    }
    RecordFields given = kStatedConditions;
    // The test interval and the procedure are not in this list, so holding a value of them does
    // not mark them as given here.
    const std::pair<RecordField, bool> held[] = {
        {RecordField::Description, !asset.description.empty()},
        {RecordField::Location, !asset.location.empty()},
        {RecordField::Kind, asset.kind != Asset{}.kind},
        {RecordField::RatedKv, asset.ratedKv.has_value()},
        {RecordField::InsulationClass, asset.insulationClass.has_value()},
        {RecordField::Winding, asset.winding.has_value()},
    };
    for (const auto& [field, holds] : held)
        if (holds)
            given.Add(field);
    return given;
}

// The plan is left out when empty, and PlaceOf() then hands PlanOf() an undefined value.
QJsonObject PlaceJson(const MeasurementPlace& place) {
    QJsonObject object{{"testKey", QStringOfUtf8(place.testKey)},
                       {"procedure", QStringOfUtf8(place.procedure)},
                       {"step", place.step},
                       {"point", QStringOfUtf8(place.point)}};
    if (!place.plan.empty())
        object.insert("plan", PlanJson(place.plan));
    return object;
}

// A place without its test key is none: the run imports as a test of its own.
std::optional<MeasurementPlace> PlaceOf(const QJsonObject& object) {
    MeasurementPlace place;
    place.testKey = StringOf(object, "testKey");
    if (place.testKey.empty())
        return std::nullopt;
    place.procedure = StringOf(object, "procedure");
    // A step that is missing or not a whole number, such as 2.5, keeps the default of
    // MeasurementPlace.
    place.step = object.value("step").toInt(place.step);
    place.point = StringOf(object, "point");
    place.plan = PlanOf(object.value("plan"));
    return place;
}

// The instrument and the test voltage are saved here but have no entry in kFieldKeys, so the
// "given" list never names them.
QJsonObject ConditionsJson(const TestConditions& conditions) {
    QJsonObject object{{"purpose", QStringOfUtf8(KeyOf(conditions.purpose))},
                       {"operator", QStringOfUtf8(conditions.operatorName)},
                       {"instrument", QStringOfUtf8(conditions.instrument)},
                       {"calibrationDue", QStringOfUtf8(conditions.calibrationDue)},
                       {"notes", QStringOfUtf8(conditions.notes)}};
    PutNumber(object, "ambientC", conditions.ambientC);
    PutNumber(object, "insulationC", conditions.insulationC);
    PutNumber(object, "humidityPercent", conditions.humidityPercent);
    PutNumber(object, "testVolts", conditions.testVolts);
    PutNumber(object, "typedFactor", conditions.typedFactor);
    return object;
}

TestConditions ConditionsOf(const QJsonObject& object) {
    TestConditions conditions;
    conditions.purpose =
        ChoiceOf(object, "purpose", TestPurposeFromKey).value_or(conditions.purpose);
    conditions.operatorName = StringOf(object, "operator");
    conditions.instrument = StringOf(object, "instrument");
    conditions.calibrationDue = StringOf(object, "calibrationDue");
    conditions.notes = StringOf(object, "notes");
    conditions.ambientC = NumberOf(object, "ambientC");
    conditions.insulationC = NumberOf(object, "insulationC");
    conditions.humidityPercent = NumberOf(object, "humidityPercent");
    conditions.testVolts = NumberOf(object, "testVolts");
    conditions.typedFactor = NumberOf(object, "typedFactor");
    return conditions;
}

QJsonObject HistoryJson(const HistoryName& history) {
    return {{"id", QStringOfUtf8(history.id)}, {"location", QStringOfUtf8(history.location)}};
}

// A file without a "history" object gives two empty strings, the same state for which
// WriteTestFile() leaves the object out.
HistoryName HistoryOf(const QJsonObject& object) {
    return {StringOf(object, "id"), StringOf(object, "location")};
}

// The sizes are compared first because the subtraction is unsigned: for a text shorter than `end`
// it would wrap round and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// "runs/a.csv" gives "runs/a.test.json". A path without the journal suffix keeps its whole name,
// so "runs/a" gives the same file.
std::string TestFilePath(const std::string& journalPath) {
    std::string_view base = journalPath;
    if (EndsWith(base, kJournalSuffix))
        base.remove_suffix(kJournalSuffix.size());
    return std::string(base) + std::string(kTestFileSuffix);
}

// Only the file name counts: "runs/a.csv" and "backup/a.csv" both have the key "a". A journal
// moved to another folder keeps its key, and two journals of one name share it.
std::string RunKeyOf(const std::string& journalPath) {
    std::string name = fs::path(journalPath).filename().string();
    if (EndsWith(name, kJournalSuffix))
        name.resize(name.size() - kJournalSuffix.size());
    return name;
}

bool WriteTestFile(const std::string& journalPath, const TestFile& file) {
    // The cast of startWallMs picks QJsonValue's qint64 constructor; where std::int64_t is a long,
    // the call would be ambiguous without it.
    QJsonObject object{{"asset", AssetJson(file.record.asset)},
                       {"conditions", ConditionsJson(file.record.conditions)},
                       {"interval", file.interval},
                       {"startWallMs", static_cast<qint64>(file.startWallMs)},
                       {"given", GivenJson(file.record.given)}};
    if (file.ending)
        object.insert("ending", QStringOfUtf8(KeyOf(*file.ending)));
    if (file.record.place)
        object.insert("place", PlaceJson(*file.record.place));
    // One of the two is enough, so a history known only by its location is still recorded.
    if (!file.history.id.empty() || !file.history.location.empty())
        object.insert("history", HistoryJson(file.history));
    // Held in a variable because the string_view below only points into it, and the bytes must
    // live until the file is written.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // errno is the failed write's when this gives false.
    return ReplaceFileContents(TestFilePath(journalPath),
                               std::string_view(bytes.constData(), bytes.size()));
}

std::optional<TestFile> ReadTestFile(const std::string& journalPath) {
    QFile input(QStringOfUtf8(TestFilePath(journalPath)));
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll());
    // Text that does not parse gives a null document, so damaged JSON ends here as well.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TestFile file;
    file.record.asset = AssetOf(object.value("asset").toObject());
    file.record.conditions = ConditionsOf(object.value("conditions").toObject());
    file.record.place = PlaceOf(object.value("place").toObject());
    // Must come after the asset is read, as GivenOf() looks at its values when the file has no
    // "given" list.
    file.record.given = GivenOf(object.value("given"), file.record.asset);
    // The interval is at least 1: a stored 0 or -5 becomes 1, and a missing one takes the default
    // of TestFile.
    file.interval = std::max(1, object.value("interval").toInt(file.interval));
    // A missing start gives 0, which sorts the journal ahead of those with a later start in
    // JournalsWithTestFile().
    file.startWallMs = object.value("startWallMs").toInteger();
    file.ending = ChoiceOf(object, "ending", RunEndingFromKey);
    file.history = HistoryOf(object.value("history").toObject());
    return file;
}

// Lists the journals whose test file names an asset, by start time. Subfolders are not searched.
std::vector<std::string> JournalsWithTestFile(const std::string& folder) {
    struct Pending {
        std::int64_t startWallMs;
        std::string path;
    };
    std::vector<Pending> pending;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so an empty list.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        // The suffix test also passes over the test files themselves, which end in .json; the
        // second test drops a folder named like a journal.
        if (!EndsWith(path, kJournalSuffix) || !entry.is_regular_file(error))
            continue;
        const std::optional<TestFile> file = ReadTestFile(path);
        if (file && !file->record.asset.id.empty())
            pending.push_back({file->startWallMs, path});
    }
    // Directory order is unspecified, so runs with the same start are ordered by path to give the
    // same list each time.
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        return std::tie(a.startWallMs, a.path) < std::tie(b.startWallMs, b.path);
    });
    std::vector<std::string> paths;
    paths.reserve(pending.size());
    for (Pending& journal : pending)
        paths.push_back(std::move(journal.path));
    return paths;
}
