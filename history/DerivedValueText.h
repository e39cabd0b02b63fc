#pragma once
#include <optional>
#include <string>
#include <string_view>

// Most value texts are the resistance itself in the instrument's form, "1.234E+09": those need
// not be stored, only how many decimals they have. A text is left out of the store only when
// writing the resistance again gives it back byte for byte; any other is kept as received.

inline constexpr int kMostDerivedDecimals = 15;

// The decimals `text` shows `ohms` with, when it is exactly `ohms` written with them.
std::optional<int> DerivableDecimals(double ohms, std::string_view text);
// `ohms` as the instrument writes it, with `decimals` after the point: "1.234E+09".
std::string DerivedValueText(double ohms, int decimals);
