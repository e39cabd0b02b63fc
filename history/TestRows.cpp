/*
 * Turns assets, tests and readings into database values and back. Each column list goes with a
 * writer that gives its values in the list's order and a reader that takes them by position, so a
 * column added, dropped or moved has to change in all of them together. The readers step through a
 * row with a shared cursor, Columns. A reading's value text is stored only when it cannot be
 * rebuilt from the resistance; the flags column tells the reader which of the two was done.
 */
#include "history/TestRows.h"

#include "engine/Utf8Text.h"
#include "history/DerivedValueText.h"
#include "history/ProcedurePlan.h"
#include "history/RecordKeys.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// A typed NULL, so that the driver knows the column's kind even without a value.
QVariant Number(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}
// Stored as 1 or 0; NULL keeps "not known" apart from "no".
QVariant Flag(const std::optional<bool>& value) {
    return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType::fromType<int>());
}
template <typename Choice> QVariant Key(const std::optional<Choice>& choice) {
    return choice ? QStringOfUtf8(KeyOf(*choice)) : QVariant(QMetaType::fromType<QString>());
}

// Reads the columns of a row one after the other.
class Columns {
public:
    // The query is held by reference: it must outlive this object and stay on the same row while
    // the columns are read.
    Columns(const QSqlQuery& query, int first) : m_query(query), m_at(first) {}

    // Each read moves on by one column, so the order of the calls is the order of the columns. A
    // column that is not wanted must still be read, or every later field takes its neighbour's
    // value.
    QVariant Next() { return m_query.value(m_at++); }
    // NULL comes out as an empty text here, and as 0 from Integer(). Where NULL has a meaning of
    // its own, use Next() or one of the readers that return an optional.
    std::string Text() { return Next().toString().toStdString(); }
    std::int64_t Integer() { return Next().toLongLong(); }
    std::optional<double> Number() {
        const QVariant value = Next();
        return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
    }
    std::optional<int> Whole() {
        const QVariant value = Next();
        return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
    }
    std::optional<bool> Flag() {
        const QVariant value = Next();
        return value.isNull() ? std::nullopt : std::optional<bool>(value.toInt() != 0);
    }
    // NULL and a key for which `fromKey` gives nothing come out alike, so the caller's value_or()
    // covers both.
    template <typename Choice>
    std::optional<Choice> ChoiceFrom(std::optional<Choice> (*fromKey)(std::string_view)) {
        const QVariant value = Next();
        return value.isNull() ? std::nullopt : fromKey(value.toString().toStdString());
    }

private:
    const QSqlQuery& m_query;
    int m_at;
};

} // namespace

// Puts the alias before each name, for queries over several tables: "t" with "number, elapsed_ms"
// gives "t.number, t.elapsed_ms". The names are trimmed because the lists have spaces after their
// commas. It splits at every comma, so an expression with a comma in it cannot be passed.
QString ColumnsOf(const char* alias, const char* columns) {
    QStringList names = QString::fromLatin1(columns).split(',');
    for (QString& name : names)
        name = QStringLiteral("%1.%2").arg(QLatin1String(alias), name.trimmed());
    return names.join(", ");
}

const char* const kAssetColumns = "asset_id, description, location, kind, rated_kv,"
                                  " insulation_class, winding, test_interval_months, procedure";

// One value for each name in kAssetColumns, in the same order; AssetAt() reads them back the same
// way.
QVariantList AssetValues(const Asset& asset) {
    return {QStringOfUtf8(asset.id),
            QStringOfUtf8(asset.description),
            QStringOfUtf8(asset.location),
            QStringOfUtf8(KeyOf(asset.kind)),
            Number(asset.ratedKv),
            Key(asset.insulationClass),
            Key(asset.winding),
            asset.testIntervalMonths ? QVariant(*asset.testIntervalMonths)
                                     : QVariant(QMetaType::fromType<int>()),
            QStringOfUtf8(asset.procedure)};
}

Asset AssetAt(const QSqlQuery& query, int first) {
    Columns columns(query, first);
    Asset asset;
    asset.id = columns.Text();
    asset.description = columns.Text();
    asset.location = columns.Text();
    // The kind is not optional, so without a usable key it keeps the default of Asset. The
    // insulation class and the winding below stay empty instead.
    asset.kind = columns.ChoiceFrom(AssetKindFromKey).value_or(asset.kind);
    asset.ratedKv = columns.Number();
    asset.insulationClass = columns.ChoiceFrom(InsulationClassFromKey);
    asset.winding = columns.ChoiceFrom(WindingTypeFromKey);
    asset.testIntervalMonths = columns.Whole();
    asset.procedure = columns.Text();
    return asset;
}

const char* const kTestColumns =
    "run_key, start_wall_ms, interval_s, duration_s, ending, instrument, purpose, operator_name,"
    " ambient_c, insulation_c, humidity_percent, identity, test_volts, calibration_due,"
    " typed_factor, notes, r1min, r10min, dar, pi, factor, reference_c, factor_typed,"
    " r1min_corrected, r10min_corrected, verdict, minimum_ohms, minimum_pi, pi_waived,"
    " resistance_met, pi_met, test_key, procedure, step, point, plan";

// One value for each name in kTestColumns, in the same order. Two columns hold an instrument:
// `instrument` takes the run's, `identity` the one in the test's conditions. ReadTestColumns()
// must keep them apart in the same way.
QVariantList TestValues(const TestRecord& record, const TestRun& run, const TestFigures& figures) {
    const TestConditions& conditions = record.conditions;
    const Acceptance& acceptance = figures.acceptance;
    const std::optional<MeasurementPlace>& place = record.place;
    // For a test of one run the test_key is NULL, which is how the reader knows it; procedure,
    // step and point then hold an empty text, 1 and an empty text. The plan is NULL both without a
    // place and for a place whose plan is empty.
    return {QStringOfUtf8(run.runKey),
            QVariant(static_cast<qlonglong>(run.startWallMs)),
            run.interval,
            run.DurationSeconds(),
            QStringOfUtf8(KeyOf(run.ending)),
            QStringOfUtf8(run.instrument),
            QStringOfUtf8(KeyOf(conditions.purpose)),
            QStringOfUtf8(conditions.operatorName),
            Number(conditions.ambientC),
            Number(conditions.insulationC),
            Number(conditions.humidityPercent),
            QStringOfUtf8(conditions.instrument),
            Number(conditions.testVolts),
            QStringOfUtf8(conditions.calibrationDue),
            Number(conditions.typedFactor),
            QStringOfUtf8(conditions.notes),
            Number(figures.r1min),
            Number(figures.r10min),
            Number(figures.dar),
            Number(figures.pi),
            Number(figures.correction.factor),
            figures.correction.referenceC,
            Flag(figures.correction.typed),
            Number(figures.r1minCorrected),
            Number(figures.r10minCorrected),
            QStringOfUtf8(KeyOf(acceptance.verdict)),
            Number(acceptance.minimumOhms),
            Number(acceptance.minimumPi),
            Flag(acceptance.piWaived),
            Flag(acceptance.resistanceMet),
            Flag(acceptance.piMet),
            place ? QStringOfUtf8(place->testKey) : QVariant(QMetaType::fromType<QString>()),
            QStringOfUtf8(place ? place->procedure : std::string()),
            place ? place->step : 1,
            QStringOfUtf8(place ? place->point : std::string()),
            place && !place->plan.empty()
                ? QVariant(QString::fromUtf8(
                      QJsonDocument(PlanJson(place->plan)).toJson(QJsonDocument::Compact)))
                : QVariant(QMetaType::fromType<QString>())};
}

// Fills only the fields that have a column in kTestColumns; the test's others, its asset among
// them, are left as they were.
void ReadTestColumns(const QSqlQuery& query, int first, StoredTest& test) {
    Columns columns(query, first);
    TestConditions& conditions = test.conditions;
    TestFigures& figures = test.figures;
    Acceptance& acceptance = figures.acceptance;
    test.runKey = columns.Text();
    test.startWallMs = columns.Integer();
    test.interval = static_cast<int>(columns.Integer());
    test.durationSeconds = columns.Number().value_or(0);
    test.ending = columns.ChoiceFrom(RunEndingFromKey).value_or(RunEnding::Stopped);
    test.instrument = columns.Text();
    conditions.purpose = columns.ChoiceFrom(TestPurposeFromKey).value_or(conditions.purpose);
    conditions.operatorName = columns.Text();
    conditions.ambientC = columns.Number();
    conditions.insulationC = columns.Number();
    conditions.humidityPercent = columns.Number();
    conditions.instrument = columns.Text();
    conditions.testVolts = columns.Number();
    conditions.calibrationDue = columns.Text();
    conditions.typedFactor = columns.Number();
    conditions.notes = columns.Text();
    figures.r1min = columns.Number();
    figures.r10min = columns.Number();
    figures.dar = columns.Number();
    figures.pi = columns.Number();
    figures.correction.factor = columns.Number();
    figures.correction.referenceC = columns.Number().value_or(figures.correction.referenceC);
    figures.correction.typed = columns.Flag().value_or(false);
    figures.r1minCorrected = columns.Number();
    figures.r10minCorrected = columns.Number();
    // A verdict that is NULL or has no known key reads as not assessed, so it cannot pass for a
    // result.
    acceptance.verdict = columns.ChoiceFrom(VerdictFromKey).value_or(Verdict::NotAssessed);
    acceptance.minimumOhms = columns.Number();
    acceptance.minimumPi = columns.Number();
    acceptance.piWaived = columns.Flag().value_or(false);
    // Unlike piWaived, these two stay optional: NULL means that the criterion has no answer, which
    // is not the same as failing it.
    acceptance.resistanceMet = columns.Flag();
    acceptance.piMet = columns.Flag();
    // Taken as a QVariant because Text() would turn NULL into an empty key, and a test of one run
    // would then get a place.
    const QVariant testKey = columns.Next();
    MeasurementPlace place;
    place.procedure = columns.Text();
    place.step = static_cast<int>(columns.Integer());
    place.point = columns.Text();
    // A NULL plan becomes an empty text, which is no JSON document, so PlanOf() gets an empty
    // array.
    place.plan = PlanOf(QJsonDocument::fromJson(columns.Next().toString().toUtf8()).array());
    if (!testKey.isNull()) {
        place.testKey = testKey.toString().toStdString();
        test.place = std::move(place);
    }
}

// The flags column: the gap in its low two bits, above them the decimals + 1 of a value text left
// out because it is the resistance itself (0: the text is in the value column).
constexpr int kGapBits = 2;
constexpr int kGapMask = (1 << kGapBits) - 1;

// The decimals to store in place of the text, or nothing when the text itself must be stored.
// ReadingAt() rebuilds the text from the resistance, so a reading without one keeps its text, as
// does one with a gap.
std::optional<int> LeftOutDecimals(const RunRecord& reading) {
    if (reading.gap != RecordGap::None || !reading.ohms)
        return std::nullopt;
    return DerivableDecimals(*reading.ohms, reading.text);
}

const char* const kReadingColumns =
    "test, seq, number, elapsed_ms, ohms, value, volts_tenths, flags";
// Leaves out test and seq, which BindReading() writes but ReadingAt() does not expect: its `first`
// is the position of `number`.
const char* const kReadingReadColumns = "number, elapsed_ms, ohms, value, volts_tenths, flags";

void BindReading(QSqlQuery& query, int first, std::int64_t testId, int seq,
                 const RunRecord& reading) {
    const std::optional<int> derived = LeftOutDecimals(reading);
    // The shift is done before the `|`. A text left out with 2 decimals adds (2 + 1) << 2 = 12 to
    // the gap, and one with 0 decimals adds 4; without the + 1 the latter would look like a stored
    // text.
    const int flags = static_cast<int>(reading.gap) | (derived ? *derived + 1 : 0) << kGapBits;
    // Times are kept in whole milliseconds and voltages in whole tenths, rounded rather than cut
    // off: 500.26 V is stored as 5003 and read back as 500.3 V.
    const QVariant values[kReadingColumnCount] = {
        QVariant(static_cast<qlonglong>(testId)),
        seq,
        reading.number,
        QVariant(static_cast<qlonglong>(std::llround(reading.seconds * 1000))),
        Number(reading.ohms),
        derived ? QVariant(QMetaType::fromType<QString>()) : QStringOfUtf8(reading.text),
        reading.volts ? QVariant(static_cast<qlonglong>(std::llround(*reading.volts * 10)))
                      : QVariant(QMetaType::fromType<qlonglong>()),
        flags};
    // Takes kReadingColumnCount placeholders from `first` on, so in a statement with several rows
    // the next reading starts at first + kReadingColumnCount.
    for (int n = 0; n < kReadingColumnCount; ++n)
        query.bindValue(first + n, values[n]);
}

// The row holds only the time since the start, so `startWallMs` must be that of the test the
// reading belongs to, or its wall time is wrong.
RunRecord ReadingAt(const QSqlQuery& query, int first, std::int64_t startWallMs) {
    Columns columns(query, first);
    RunRecord reading;
    reading.number = static_cast<int>(columns.Integer());
    const std::int64_t elapsedMs = columns.Integer();
    reading.seconds = static_cast<double>(elapsedMs) / 1000;
    reading.wallMs = startWallMs + elapsedMs;
    reading.ohms = columns.Number();
    reading.text = columns.Text();
    const std::optional<double> tenths = columns.Number();
    if (tenths)
        reading.volts = *tenths / 10;
    const int flags = static_cast<int>(columns.Integer());
    reading.gap = static_cast<RecordGap>(flags & kGapMask);
    const int derived = flags >> kGapBits;
    // The text read above is empty when it was left out, and is replaced here. Flags of 12 give 12
    // >> 2 = 3, so 2 decimals; 0 means that the stored text stands.
    if (derived > 0 && reading.ohms)
        reading.text = DerivedValueText(*reading.ohms, derived - 1);
    return reading;
}
