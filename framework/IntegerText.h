#pragma once
#include <optional>
#include <string>

namespace framework {

// Reads an integer box's text: at most its first 31 characters, blanks or tabs around a decimal
// integer with an optional sign, nothing else. A zero must start with the digit 0, so a signed
// zero is refused; so is a number beyond the int range.
std::optional<int> ParseDialogInteger(const std::string& text);

// The messages of a refused integer box, in the chosen language.
std::string NotAnIntegerMessage();
std::string IntegerRangeMessage(int minimum, int maximum);

} // namespace framework
