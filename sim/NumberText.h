#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// A whole argument read as a finite decimal number, with optional sign, point and exponent
// ("10.000E+06", "0.0", "-1"); anything else, trailing text included, is refused.
std::optional<double> ParseNumber(std::string_view text);

// A whole argument read as a decimal integer with an optional sign.
std::optional<int> ParseInteger(std::string_view text);

// printf-style "%.<decimals>f" and "%.<decimals>E".
std::string FormatFixed(double value, int decimals);
std::string FormatExponent(double value, int decimals);

} // namespace sim
