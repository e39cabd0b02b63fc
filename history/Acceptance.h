#pragma once
#include "history/TestRecord.h"

#include <optional>

// Acceptance of a rotating machine's winding by IEEE 43-2013: the 1 min insulation resistance
// corrected to 40 °C against the minimum for its winding type, and the polarisation index
// against the minimum for its insulation class, waived when that resistance exceeds 5,000 MΩ.
// Other kinds of asset get no verdict from the standard.

enum class Verdict {
    Pass,
    Fail,
    NotAssessed, // not a rotating machine, or a figure or asset detail the criteria need is missing
};

inline constexpr double kPiWaivedAboveOhms = 5.0e9;

struct Acceptance {
    Verdict verdict = Verdict::NotAssessed;
    std::optional<double> minimumOhms; // R1min at 40 °C, from the winding type (and kV)
    std::optional<double> minimumPi;   // from the insulation class
    bool piWaived = false;
    std::optional<bool> resistanceMet; // nothing: not assessed
    std::optional<bool> piMet;         // nothing: not assessed or waived
};

// The minimum R1min at 40 °C in ohms: kV + 1 MΩ for windings before 1970 and field windings
// (rated kV needed), 100 MΩ for form-wound AC windings after 1970, 5 MΩ for random-wound ones
// and form-wound ones below 1 kV.
std::optional<double> MinimumResistance(WindingType winding, std::optional<double> ratedKv);

// 1.5 for class A, 2.0 for B, F and H.
double MinimumPolarisationIndex(InsulationClass insulationClass);

Acceptance AssessAcceptance(const Asset& asset, std::optional<double> r1minAt40,
                            std::optional<double> pi);
