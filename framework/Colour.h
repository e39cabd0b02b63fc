#pragma once
#include <cstdint>

namespace framework {

// A colour as the program stores it: red in the lowest byte, then green, then blue.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeRgb(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr unsigned RedOf(ColorRef c) {
    return c & 0xFFu;
}
constexpr unsigned GreenOf(ColorRef c) {
    return (c >> 8) & 0xFFu;
}
constexpr unsigned BlueOf(ColorRef c) {
    return (c >> 16) & 0xFFu;
}

} // namespace framework
