#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A result's value text in the form the instrument writes it, "1.234E+09", as numbers: the
// mantissa's digits, where its point goes, the exponent. Only a text that comes back byte for
// byte from these numbers packs; any other ("OVER", " 1.00E+09", "1.2E+009") is to be kept as
// it came.
struct PackedValueText {
    std::uint64_t digits = 0; // the mantissa's digits without its point: 1234 for 1.234
    int exponent = 0;
    std::uint8_t decimals = 0; // digits after the point
    bool negative = false;
    bool lowercase = false; // 'e' rather than 'E'

    // Whether only the digits differ: the common case of two readings in a row.
    bool SameShape(const PackedValueText& other) const {
        return exponent == other.exponent && decimals == other.decimals &&
               negative == other.negative && lowercase == other.lowercase;
    }
};

// At most this many digits after the point, so that every mantissa fits 64 bits.
inline constexpr int kMostPackedDecimals = 17;

std::optional<PackedValueText> PackValueText(std::string_view text);
std::string UnpackValueText(const PackedValueText& packed);
