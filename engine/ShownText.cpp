/*
 * Scans the bytes in one pass without decoding them, and gives the reason for the first unfit
 * character as a string literal.
 */
#include "engine/ShownText.h"

std::optional<const char*> UnfitToShow(std::string_view utf8, bool lineFeeds) {
    constexpr const char* kControl = "a control character";
    for (std::size_t n = 0; n < utf8.size(); ++n) {
        const auto byte = static_cast<unsigned char>(utf8[n]);
        // Past the end these read as 0, which no range below includes, so a sequence cut short
        // never matches.
        const auto next = n + 1 < utf8.size() ? static_cast<unsigned char>(utf8[n + 1]) : 0;
        const auto third = n + 2 < utf8.size() ? static_cast<unsigned char>(utf8[n + 2]) : 0;
        // Carriage return is refused even with `lineFeeds`: "a\r\n" fails at its second byte.
        if ((byte < 0x20 && byte != '\t' && !(lineFeeds && byte == '\n')) || byte == 0x7f)
            return kControl;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (byte == 0xc2 && next >= 0x80 && next <= 0x9f)
            return kControl;
        // U+202A..U+202E are E2 80 AA..AE; U+2066..U+2069 are E2 81 A6..A9.
        if (byte == 0xe2 && ((next == 0x80 && third >= 0xaa && third <= 0xae) ||
                             (next == 0x81 && third >= 0xa6 && third <= 0xa9)))
            return "a bidirectional override";
    }
    return std::nullopt;
}
