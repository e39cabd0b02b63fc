/*
 * Writes a resistance in scientific form, and tells whether a text is exactly that form by writing
 * it again and comparing.
 */
#include "history/DerivedValueText.h"

#include <charconv>

// std::to_chars: the same text whatever the program's locale.
std::string DerivedValueText(double ohms, int decimals) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, ohms, std::chars_format::scientific, decimals);
    std::string derived(text, written.ptr);
    // std::to_chars writes a small 'e'; "inf" and "nan" have none.
    const std::size_t exponent = derived.find('e');
    if (exponent != std::string::npos)
        derived[exponent] = 'E';
    return derived;
}

std::optional<int> DerivableDecimals(double ohms, std::string_view text) {
    const std::size_t point = text.find('.');
    const std::size_t exponent = text.find('E');
    if (exponent == std::string_view::npos)
        return std::nullopt;
    // "1.234E+09" has its point at 1 and exponent at 5: 3 decimals.
    const int decimals = point == std::string_view::npos || point > exponent
                             ? 0
                             : static_cast<int>(exponent - point - 1);
    // Tested first, so that the buffer of DerivedValueText suffices.
    if (decimals > kMostDerivedDecimals || DerivedValueText(ohms, decimals) != text)
        return std::nullopt;
    return decimals;
}
