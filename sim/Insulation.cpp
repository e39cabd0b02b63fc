/*
 * Evaluates the absorption curve: 0 s gives a fifth of finalOhms, and longer times climb towards
 * the whole.
 */
#include "sim/Insulation.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kAbsorbedShare = 0.8;
constexpr double kAbsorptionSeconds = 200;
} // namespace

double InsulationOhmsTowards(double secondsUnderTest, double finalOhms) {
    return finalOhms * (1 - kAbsorbedShare * std::exp(-secondsUnderTest / kAbsorptionSeconds));
}

} // namespace sim
