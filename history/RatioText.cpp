/*
 * Writes a ratio with the fewest decimals that keep it on its own side of each limit it is given.
 * RatioText() tries two to six decimals, reading each text back as a number and comparing that
 * number with the limits. A value still too close to a limit at six decimals is rounded away from
 * it. PiText() and DarText() only supply the limits.
 */
#include "history/RatioText.h"

#include "engine/RunAnalysis.h"
#include "history/Acceptance.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr int kFewestDecimals = 2;
constexpr int kMostDecimals = 6;

// std::to_chars: the same text whatever the program's locale.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

// Gives -1 below the limit, 0 exactly on it and 1 above, so a text that lands on a limit counts as
// having changed side.
int SideOf(double value, double limit) {
    return (value > limit) - (value < limit);
}

bool KeepsEverySide(double value, double shown, std::span<const double> limits) {
    for (const double limit : limits)
        if (SideOf(shown, limit) != SideOf(value, limit))
            return false;
    return true;
}

} // namespace

std::string RatioText(double value, std::span<const double> limits) {
    if (!std::isfinite(value))
        return Fixed(value, kFewestDecimals);
    for (int decimals = kFewestDecimals; decimals <= kMostDecimals; ++decimals) {
        std::string text = Fixed(value, decimals);
        double shown = 0;
        std::from_chars(text.data(), text.data() + text.size(), shown);
        if (KeepsEverySide(value, shown, limits))
            return text;
    }
    // Closer to a limit than the last decimal: rounded away from it, to the value's side.
    const double scale = std::pow(10.0, kMostDecimals);
    // `limits` cannot be empty here: without limits the loop has already returned the two-decimal
    // text.
    double nearest = limits.front();
    for (const double limit : limits)
        if (std::abs(limit - value) < std::abs(nearest - value))
            nearest = limit;
    // With a limit of 2.0, 1.9999999 scales to 1999999.9 and is floored to 1999999, which reads
    // "1.999999"; 2.0000001 is raised to "2.000001".
    const double away = value < nearest ? std::floor(value * scale) : std::ceil(value * scale);
    return Fixed(away / scale, kMostDecimals);
}

std::string PiText(double pi) {
    static const std::array limits = {kPiScale[0],
                                      kPiScale[1],
                                      kPiScale[2],
                                      MinimumPolarisationIndex(InsulationClass::A),
                                      MinimumPolarisationIndex(InsulationClass::B),
                                      kIeeeMinimumPi};
    return RatioText(pi, limits);
}

std::string DarText(double dar) {
    return RatioText(dar, kDarScale);
}
