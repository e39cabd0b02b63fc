#include "history/Acceptance.h"

namespace {
constexpr double kMegohm = 1.0e6;
}

std::optional<double> MinimumResistance(WindingType winding, std::optional<double> ratedKv) {
    switch (winding) {
    case WindingType::Pre1970OrField:
        if (!ratedKv)
            return std::nullopt;
        return (*ratedKv + 1.0) * kMegohm;
    case WindingType::FormWoundAc:
        return 100.0 * kMegohm;
    case WindingType::RandomOrLowVoltage:
        return 5.0 * kMegohm;
    }
    return std::nullopt;
}

double MinimumPolarisationIndex(InsulationClass insulationClass) {
    return insulationClass == InsulationClass::A ? 1.5 : 2.0;
}

Acceptance AssessAcceptance(const Asset& asset, std::optional<double> r1minAt40,
                            std::optional<double> pi) {
    Acceptance result;
    if (asset.kind != AssetKind::RotatingMachine)
        return result;
    if (asset.winding)
        result.minimumOhms = MinimumResistance(*asset.winding, asset.ratedKv);
    if (asset.insulationClass)
        result.minimumPi = MinimumPolarisationIndex(*asset.insulationClass);
    if (result.minimumOhms && r1minAt40)
        result.resistanceMet = *r1minAt40 >= *result.minimumOhms;
    result.piWaived = r1minAt40 && *r1minAt40 > kPiWaivedAboveOhms;
    if (!result.piWaived && result.minimumPi && pi)
        result.piMet = *pi >= *result.minimumPi;

    // A criterion that fails decides at once; a pass needs every criterion that applies met.
    if (result.resistanceMet == false || result.piMet == false)
        result.verdict = Verdict::Fail;
    else if (result.resistanceMet && (result.piWaived || result.piMet))
        result.verdict = Verdict::Pass;
    return result;
}
