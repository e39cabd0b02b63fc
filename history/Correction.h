#pragma once
#include "history/TestRecord.h"

#include <optional>

// Insulation resistance corrected to a reference temperature.
//
// IEEE 43-2013 approximates the temperature dependence of a winding's insulation resistance by
// halving for every 10 °C rise: R_ref = K_T * R_T with K_T = 0.5^((T_ref - T) / 10). For
// rotating machines the reference is 40 °C. The standard says nothing of cables and
// transformers; this program uses the same rule for them with a reference the engineer sets
// (20 °C unless changed), which is what their field practice commonly does.

inline constexpr double kMachineReferenceC = 40.0;
inline constexpr double kDefaultOtherReferenceC = 20.0;

// K_T for a reading taken at `temperatureC`, corrected to `referenceC`.
double TemperatureFactor(double temperatureC, double referenceC);

// The reference temperature that applies to a kind of asset.
double ReferenceTemperature(AssetKind kind, double otherReferenceC);

struct Correction {
    double referenceC = kMachineReferenceC;
    // Nothing when neither a typed factor nor the insulation temperature is known: then no
    // corrected value is given, rather than the raw one under a corrected name.
    std::optional<double> factor;
    bool typed = false; // the engineer's own factor
};

Correction CorrectionFor(const TestRecord& record, double otherReferenceC);
