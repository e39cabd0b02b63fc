#include "engine/BackupFile.h"

#include "engine/Format.h"
#include "engine/TextFileReader.h"
#include "engine/TextModeFile.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// atoi's reading, with a number too large for an int held at the nearest end instead of
// being undefined.
int LeadingInteger(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The length of the well-formed UTF-8 sequence at the start of `text` (the shortest form of a
// code point up to U+10FFFF, never a surrogate); 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The continuation bytes' range after each kind of lead byte.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

bool IsBackupLine(std::string_view line) {
    if (line.size() > kBackupLineMost)
        return false;
    while (!line.empty()) {
        const unsigned char c = static_cast<unsigned char>(line.front());
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return false;
        const std::size_t length = Utf8SequenceLength(line);
        if (length == 0)
            return false;
        line.remove_prefix(length);
    }
    return true;
}

} // namespace

bool IsBackupFileText(std::string_view bytes) {
    for (std::size_t line = 0; line < kBackupLineCount && !bytes.empty(); ++line) {
        const std::size_t end = bytes.find('\n');
        std::string_view text = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (end != std::string_view::npos && text.ends_with('\r'))
            text.remove_suffix(1);
        if (!IsBackupLine(text))
            return false;
    }
    return true;
}

std::string BackupFileBytes(const BackupSettings& settings) {
    std::string bytes;
    // Each text is written on its own, so that a stray NUL in one cannot swallow its line end.
    for (const std::string& text : settings.texts)
        bytes += TextModeBytes(text) + TextModeBytes("\n");
    bytes += TextModeBytes(Format("%d\n", settings.header));
    return bytes;
}

BackupSettings ParseBackupFile(std::string_view bytes) {
    const std::vector<std::string> lines = TextModeLines(bytes, kBackupLineCount);
    BackupSettings settings;
    for (std::size_t i = 0; i < settings.texts.size(); ++i)
        settings.texts[i] = lines[i];
    settings.header = LeadingInteger(lines.back());
    return settings;
}

std::optional<BackupSettings> ReadBackupFile(const std::string& path) {
    const std::optional<std::string> bytes =
        ReadLeadingLines(path, kBackupLineCount, kBackupReadMost);
    if (!bytes || !IsBackupFileText(*bytes))
        return std::nullopt;
    return ParseBackupFile(*bytes);
}
