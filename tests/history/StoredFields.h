#pragma once
#include "history/TestFigures.h"
#include "history/TestRecord.h"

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
inline auto Fields(const TestFigures& f) {
    return std::tie(f.r1min, f.r10min, f.dar, f.pi, f.correction.factor, f.correction.referenceC,
                    f.correction.typed, f.r1minCorrected, f.r10minCorrected, f.acceptance.verdict,
                    f.acceptance.minimumOhms, f.acceptance.minimumPi, f.acceptance.piWaived,
                    f.acceptance.resistanceMet, f.acceptance.piMet, f.acceptance.criterion,
                    f.acceptance.why, f.acceptance.tableTestVolts);
}
