#include "app/BackupFile.h"

#include "app/Format.h"
#include "app/TextModeFile.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// atoi's reading, with a number too large for an int held at the nearest end instead of
// being undefined.
int LeadingInteger(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

} // namespace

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
