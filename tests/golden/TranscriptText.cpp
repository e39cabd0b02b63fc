#include "golden/TranscriptText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The length of the well-formed UTF-8 sequence of a code point of U+0080 or above at the start
// of `text`; 0 when there is none.
std::size_t MultiByteLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    // C1 control characters are escaped like the C0 ones.
    if (lead == 0xC2 && byte(1) < 0xA0)
        return 0;
    return length;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, next - from - (end == std::string::npos ? 0 : 1)));
        from = next;
    }
    return lines;
}

} // namespace

std::string EscapeBytes(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        const unsigned char c = static_cast<unsigned char>(bytes.front());
        std::size_t length = 1;
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else if (c >= 0x80 && (length = MultiByteLength(bytes)) > 0) {
            text.append(bytes.substr(0, length));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
            length = 1;
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string BytesBlock(std::string_view bytes) {
    if (bytes.empty())
        return "(empty)\n";
    std::string block;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        block += "| " + EscapeBytes(bytes.substr(0, length)) + "\n";
        bytes.remove_prefix(length);
    }
    return block;
}

std::string LineDiff(const std::string& expected, const std::string& actual) {
    if (expected == actual)
        return {};
    const std::vector<std::string> a = SplitLines(expected);
    const std::vector<std::string> b = SplitLines(actual);
    // Longest common subsequence from the ends; transcripts are a few hundred lines.
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
    // Every line once: ' ' in both, '-' only expected, '+' only actual; with its expected line.
    struct Row {
        char mark;
        const std::string* line;
        std::size_t expectedLine;
    };
    std::vector<Row> rows;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            rows.push_back({' ', &a[i], i + 1});
            ++i, ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            rows.push_back({'-', &a[i], i + 1});
            ++i;
        } else {
            rows.push_back({'+', &b[j], i + 1});
            ++j;
        }
    }
    constexpr std::size_t kContext = 3;
    std::string diff = "--- expected\n+++ actual\n";
    std::size_t shownUpTo = 0; // rows before this are already shown
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].mark == ' ')
            continue;
        std::size_t from = r > kContext ? r - kContext : 0;
        from = std::max(from, shownUpTo);
        // The change runs on while the next change is within twice the context.
        std::size_t to = r;
        for (std::size_t k = r; k < rows.size() && k <= to + 2 * kContext; ++k)
            if (rows[k].mark != ' ')
                to = k;
        to = std::min(rows.size(), to + kContext + 1);
        if (from != shownUpTo || shownUpTo == 0)
            diff += "@@ expected line " + std::to_string(rows[from].expectedLine) + " @@\n";
        for (std::size_t k = from; k < to; ++k)
            diff += std::string(1, rows[k].mark) + *rows[k].line + "\n";
        shownUpTo = to;
        r = to - 1;
    }
    return diff;
}
