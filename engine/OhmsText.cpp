/*
 * Scales the value to the largest prefix its magnitude reaches, then picks the decimals that leave
 * three digits; an infinite or NaN input gives a dash.
 */
#include "engine/OhmsText.h"

#include "engine/Format.h"

#include <cmath>
#include <iterator>

namespace {

struct Prefix {
    double scale;
    const char* unit;
};
constexpr Prefix kPrefixes[] = {
    {1, "Ω"}, {1e3, "kΩ"}, {1e6, "MΩ"}, {1e9, "GΩ"}, {1e12, "TΩ"},
};

} // namespace

std::string OhmsText(double ohms) {
    if (!std::isfinite(ohms))
        return "—";
    std::size_t index = 0;
    while (index + 1 < std::size(kPrefixes) && std::fabs(ohms) >= kPrefixes[index + 1].scale)
        ++index;
    double value = ohms / kPrefixes[index].scale;
    // Rounding to three digits may carry into the next prefix: 999.7 kΩ is 1.00 MΩ.
    if (std::fabs(value) >= 999.5 && index + 1 < std::size(kPrefixes)) {
        ++index;
        value = ohms / kPrefixes[index].scale;
    }
    const double magnitude = std::fabs(value);
    // The limits lie where rounding would add a digit: 9.996 gets one decimal and prints as 10.0,
    // not 10.00.
    const int decimals = magnitude < 9.995 ? 2 : magnitude < 99.95 ? 1 : 0;
    return Format("%.*f ", decimals, value) + kPrefixes[index].unit;
}
