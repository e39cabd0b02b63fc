/*
 * Converts between strings in memory and the bytes of text-mode files, one function for each
 * direction.
 */
#include "engine/TextModeFile.h"

std::string TextModeBytes(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

std::vector<std::string> TextModeLines(std::string_view bytes, std::size_t count) {
    std::vector<std::string> lines(count);
    for (std::string& line : lines) {
        if (bytes.empty())
            break;
        const size_t end = bytes.find('\n');
        std::string_view text = bytes.substr(0, end);
        // Without an LF everything left is the last line; npos + 1 would wrap to 0 and leave the
        // same bytes for the next line.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // A CR at the end of an unterminated last line is text and stays.
        if (end != std::string_view::npos && !text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line = text.substr(0, text.find('\0'));
    }
    return lines;
}
