#pragma once
#include "history/TestFigures.h"
#include "history/TestRecord.h"

#include <optional>
#include <tuple>

// An asset's, a test's conditions' and its figures' fields as tuples, so that a test compares
// what the history gives back with what went in field by field.

inline auto Fields(const Asset& a) {
    return std::tie(a.id, a.description, a.location, a.kind, a.ratedKv, a.insulationClass,
                    a.winding, a.testIntervalMonths, a.procedure);
}
inline auto Fields(const TestConditions& c) {
    return std::tie(c.purpose, c.operatorName, c.ambientC, c.insulationC, c.humidityPercent,
                    c.instrument, c.testVolts, c.calibrationDue, c.typedFactor, c.notes);
}
// A record's asset and conditions with its place, but not the fields it gives.
inline auto Fields(const TestRecord& r) {
    const auto place =
        r.place ? std::optional(std::make_tuple(r.place->testKey, r.place->procedure, r.place->step,
                                                r.place->point, r.place->plan))
                : std::nullopt;
    return std::tuple_cat(Fields(r.asset), Fields(r.conditions), std::make_tuple(place));
}
inline auto Fields(const TestFigures& f) {
    return std::tie(f.r1min, f.r10min, f.dar, f.pi, f.correction.factor, f.correction.referenceC,
                    f.correction.typed, f.r1minCorrected, f.r10minCorrected, f.acceptance.verdict,
                    f.acceptance.minimumOhms, f.acceptance.minimumPi, f.acceptance.piWaived,
                    f.acceptance.resistanceMet, f.acceptance.piMet, f.acceptance.criterion,
                    f.acceptance.why, f.acceptance.tableTestVolts);
}
