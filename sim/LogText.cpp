/*
 * Escapes byte by byte, so a tab or control byte in the input cannot break up a log entry.
 */
#include "sim/LogText.h"

namespace sim {

std::string PrintableLine(std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : line) {
        // Unsigned, because a negative char would index kHex out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            text.push_back(c);
        } else {
            text += "\\x";
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0xF]);
        }
    }
    return text;
}

} // namespace sim
