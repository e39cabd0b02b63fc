/*
 * Converts between numbers and text with from_chars and snprintf. A parser accepts a text only if
 * the conversion consumes all of it, so "5V" and an empty text give nothing.
 */
#include "sim/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// from_chars takes a leading '-' but not a '+'.
std::string_view WithoutPlus(std::string_view text) {
    // "+-5" keeps its plus and is refused by from_chars; without that test it would read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

std::string Format(const char* format, int decimals, double value) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, decimals, value);
    if (length < 0)
        return {};
    // snprintf returns the untruncated length, so it is capped at the 63 characters the buffer
    // holds.
    return std::string(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
}

} // namespace

std::optional<double> ParseNumber(std::string_view text) {
    text = WithoutPlus(text);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", hence the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0.0 : value; // no "-0.00" in replies
}

std::optional<int> ParseInteger(std::string_view text) {
    text = WithoutPlus(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string FormatFixed(double value, int decimals) {
    return Format("%.*f", decimals, value);
}

std::string FormatExponent(double value, int decimals) {
    return Format("%.*E", decimals, value);
}

} // namespace sim
