/*
 * Picks the reference temperature for a kind of asset and the factor that brings a reading to it.
 */
#include "history/Correction.h"

#include <cmath>

double TemperatureFactor(double temperatureC, double referenceC) {
    // With a 40 °C reference, 30 °C gives 0.5 and 50 °C gives 2.
    return std::pow(0.5, (referenceC - temperatureC) / 10.0);
}

double ReferenceTemperature(AssetKind kind, double otherReferenceC) {
    return kind == AssetKind::RotatingMachine ? kMachineReferenceC : otherReferenceC;
}

Correction CorrectionFor(const TestRecord& record, double otherReferenceC) {
    Correction correction;
    correction.referenceC = ReferenceTemperature(record.asset.kind, otherReferenceC);
    // A typed factor wins even when the insulation temperature is known.
    if (record.conditions.typedFactor) {
        correction.factor = *record.conditions.typedFactor;
        correction.typed = true;
    } else if (record.conditions.insulationC) {
        correction.factor =
            TemperatureFactor(*record.conditions.insulationC, correction.referenceC);
    }
    return correction;
}
