#pragma once

namespace sim {

// The final value of sound insulation.
inline constexpr double kSoundInsulationOhms = 1.0e10;

// The resistance of the simulated insulation after a given time under test voltage. Dielectric
// absorption makes it climb towards its final value, R(t) = R_inf * (1 - a * e^(-t / tau)), slowly
// enough that the 60 s / 30 s ratio (DAR) comes out near 1.3 and the 10 min / 1 min ratio (PI)
// near 2.4, as for sound insulation.
double InsulationOhmsTowards(double secondsUnderTest, double finalOhms);
// Sound insulation's.
inline double InsulationOhms(double secondsUnderTest) {
    return InsulationOhmsTowards(secondsUnderTest, kSoundInsulationOhms);
}

} // namespace sim
