#include "sim/Insulation.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kFinalOhms = 1.0e10;
constexpr double kAbsorbedShare = 0.8;
constexpr double kAbsorptionSeconds = 200;
} // namespace

double InsulationOhms(double secondsUnderTest) {
    return kFinalOhms * (1 - kAbsorbedShare * std::exp(-secondsUnderTest / kAbsorptionSeconds));
}

} // namespace sim
