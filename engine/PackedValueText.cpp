/*
 * Converts a value's text to its numeric parts and back. PackValueText eats its view from the
 * front, each helper shortening it by what it took, so the calls must follow the order of the
 * text: sign, lead digit, fraction, exponent. It then renders the parts with UnpackValueText and
 * compares, so a change to the output format of one changes what the other accepts.
 */
#include "engine/PackedValueText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace {

// The run of digits at the front of `text`, taken off it.
std::string_view TakeDigits(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && std::isdigit(static_cast<unsigned char>(text[length])))
        ++length;
    const std::string_view digits = text.substr(0, length);
    text.remove_prefix(length);
    return digits;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// True only if the whole run was used and fits Number; an empty or overflowing run gives false.
template <class Number> bool ParseDigits(std::string_view digits, Number& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

} // namespace

std::optional<PackedValueText> PackValueText(std::string_view text) {
    const std::string_view whole = text;
    PackedValueText packed;
    packed.negative = TakeChar(text, '-');
    const std::string_view lead = TakeDigits(text);
    const std::string_view fraction = TakeChar(text, '.') ? TakeDigits(text) : std::string_view{};
    packed.lowercase = TakeChar(text, 'e');
    if (lead.size() != 1 || fraction.size() > kMostPackedDecimals ||
        (!packed.lowercase && !TakeChar(text, 'E')))
        return std::nullopt;
    const bool negativeExponent = TakeChar(text, '-');
    if (!negativeExponent && !TakeChar(text, '+'))
        return std::nullopt;
    const std::string_view exponent = TakeDigits(text);
    if (exponent.empty() || exponent.size() > 4 || !text.empty())
        return std::nullopt;
    packed.decimals = static_cast<std::uint8_t>(fraction.size());
    std::uint64_t fractionDigits = 0;
    // An empty fraction, as in "1E+09", is skipped because ParseDigits fails on it; fractionDigits
    // then stays 0.
    if ((!fraction.empty() && !ParseDigits(fraction, fractionDigits)) ||
        !ParseDigits(exponent, packed.exponent))
        return std::nullopt;
    packed.digits = static_cast<std::uint64_t>(lead.front() - '0');
    // Makes room for the fraction behind the lead digit: 1.234 becomes 1 * 1000 + 234 = 1234.
    for (std::size_t n = 0; n < fraction.size(); ++n)
        packed.digits *= 10;
    packed.digits += fractionDigits;
    if (negativeExponent)
        packed.exponent = -packed.exponent;
    // What does not come back the same ("1.E+09", "1.0E+009", "1.0E-00") is kept as text.
    if (UnpackValueText(packed) != whole)
        return std::nullopt;
    return packed;
}

std::string UnpackValueText(const PackedValueText& packed) {
    char buffer[32];
    std::string text;
    text.reserve(16);
    if (packed.negative)
        text += '-';
    const auto digitsEnd = std::to_chars(buffer, buffer + sizeof buffer, packed.digits).ptr;
    const std::string_view digits(buffer, static_cast<std::size_t>(digitsEnd - buffer));
    const std::size_t width = packed.decimals + 1u;
    // Brings back leading zeros the number cannot hold: 0.050 is packed as 50 with 3 decimals, so
    // it is padded to "0050" before the point goes in.
    if (digits.size() < width)
        text.append(width - digits.size(), '0');
    text += digits;
    if (packed.decimals > 0)
        text.insert(text.size() - packed.decimals, 1, '.');
    text += packed.lowercase ? 'e' : 'E';
    text += packed.exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(packed.exponent);
    // The exponent has two digits at least, so "1.0E+9" comes back as "1.0E+09" and does not pack.
    if (magnitude < 10)
        text += '0';
    text += std::to_string(magnitude);
    return text;
}
