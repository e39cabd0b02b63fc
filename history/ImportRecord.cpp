/*
 * Merges up to three sources into the record an imported journal is stored under: its test file,
 * the caller's record and the run itself. The caller's record is the starting point. Where a test
 * file exists, its values go underneath and only the fields the caller gave are laid over them, by
 * the two Overlay functions through Take.
 */
#include "history/ImportRecord.h"

namespace {

// Copies whatever `from` holds once the field is marked given, even an empty string or an absent
// optional, so a given field can also clear one.
template <typename Value>
void Take(RecordFields given, RecordField field, Value& onto, const Value& from) {
    if (given.Has(field))
        onto = from;
}

// `onto` with the fields that `given` holds taken from `from`.
void Overlay(Asset& onto, const Asset& from, RecordFields given) {
    Take(given, RecordField::Description, onto.description, from.description);
    Take(given, RecordField::Location, onto.location, from.location);
    Take(given, RecordField::Kind, onto.kind, from.kind);
    Take(given, RecordField::RatedKv, onto.ratedKv, from.ratedKv);
    Take(given, RecordField::InsulationClass, onto.insulationClass, from.insulationClass);
    Take(given, RecordField::Winding, onto.winding, from.winding);
    Take(given, RecordField::TestInterval, onto.testIntervalMonths, from.testIntervalMonths);
    Take(given, RecordField::Procedure, onto.procedure, from.procedure);
}

// Instrument and testVolts have no line here, so the test file's values of both survive whatever
// fields are given.
void Overlay(TestConditions& onto, const TestConditions& from, RecordFields given) {
    Take(given, RecordField::Purpose, onto.purpose, from.purpose);
    Take(given, RecordField::Operator, onto.operatorName, from.operatorName);
    Take(given, RecordField::Ambient, onto.ambientC, from.ambientC);
    Take(given, RecordField::Insulation, onto.insulationC, from.insulationC);
    Take(given, RecordField::Humidity, onto.humidityPercent, from.humidityPercent);
    Take(given, RecordField::CalibrationDue, onto.calibrationDue, from.calibrationDue);
    Take(given, RecordField::TypedFactor, onto.typedFactor, from.typedFactor);
    Take(given, RecordField::Notes, onto.notes, from.notes);
}

} // namespace

std::optional<TestRecord> RecordOfImport(const std::optional<TestFile>& file,
                                         const std::optional<TestRecord>& given,
                                         const TestRun& run) {
    if (!given) {
        if (!file || file->record.asset.id.empty())
            return std::nullopt;
        return file->record;
    }
    if (given->asset.id.empty())
        return std::nullopt;
    TestRecord chosen = *given;
    chosen.conditions.instrument = run.instrument;
    chosen.conditions.testVolts.reset();
    if (!file)
        return chosen;

    const TestRecord& known = file->record;
    const RecordFields added = GivenFields(*given);
    if (known.asset.id == given->asset.id) {
        chosen.asset = known.asset;
        Overlay(chosen.asset, given->asset, added);
        // Both sets count from here on: a description given by the test file and a location given
        // by the caller are both marked given.
        chosen.given = GivenFields(known) | added;
    }
    chosen.conditions = known.conditions;
    Overlay(chosen.conditions, given->conditions, added);
    if (chosen.conditions.instrument.empty())
        chosen.conditions.instrument = run.instrument;
    if (known.place)
        chosen.place = known.place;
    return chosen;
}
