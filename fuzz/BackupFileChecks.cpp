#include "fuzz/BackupFileChecks.h"

#include "engine/BackupFile.h"
#include "engine/TextFileReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kHeaderSize = 2;

bool SameSettings(const BackupSettings& a, const BackupSettings& b) {
    return a.texts == b.texts && a.header == b.header;
}

// The position just past the count-th LF of `bytes`; npos when it has fewer.
std::size_t PastLineFeed(std::string_view bytes, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < count; ++line) {
        at = bytes.find('\n', at);
        if (at == std::string_view::npos)
            return at;
        ++at;
    }
    return at;
}

} // namespace

std::string CheckBackupFileInput(std::span<const std::uint8_t> input) {
    if (input.size() < kHeaderSize)
        return {};
    const std::size_t chunkSize = 1 + input[0];
    const std::size_t mostPerRead = 1 + input[1];
    const std::string_view file(reinterpret_cast<const char*>(input.data()) + kHeaderSize,
                                input.size() - kHeaderSize);

    std::size_t offset = 0;
    const ReadChunk source = [&](char* into, std::size_t count) {
        const std::size_t given = std::min({count, mostPerRead, file.size() - offset});
        std::memcpy(into, file.data() + offset, given);
        offset += given;
        return static_cast<long>(given);
    };
    const std::optional<std::string> read =
        ReadLeadingLines(source, kBackupLineCount, kBackupReadMost, chunkSize);
    if (!read)
        return "the reader failed on a source that never fails";
    if (!file.starts_with(*read))
        return "the reader gave bytes that are not the start of the file";
    if (read->size() > kBackupReadMost)
        return "the reader read past its limit";
    // It stops early only once it has the lines, and then within a chunk of the last one.
    if (read->size() < std::min(file.size(), kBackupReadMost)) {
        const std::size_t linesEnd = PastLineFeed(*read, kBackupLineCount);
        if (linesEnd == std::string_view::npos)
            return "the reader stopped before the lines it was asked for";
        if (read->size() - linesEnd >= chunkSize)
            return "the reader read a chunk further than the lines it was asked for";
    }

    // Whether the file is a backup is decided by its lines, whatever of the rest was read.
    const bool accepted = IsBackupFileText(*read);
    if (accepted != IsBackupFileText(file))
        return "the check judges the bytes read and the whole file differently";
    if (!accepted)
        return {};
    const BackupSettings settings = ParseBackupFile(*read);
    if (!SameSettings(settings, ParseBackupFile(file)))
        return "the bytes read parse differently from the whole file";
    for (const std::string& text : settings.texts) {
        if (text.size() > kBackupLineMost)
            return "an accepted line is longer than a backup line";
        if (text.find_first_of(std::string_view("\0\n", 2)) != std::string::npos)
            return "an accepted line holds a NUL or a line feed";
    }

    // A backup of what was restored is a backup too, and restores the same values.
    const std::string written = BackupFileBytes(settings);
    if (!IsBackupFileText(written))
        return "a backup of accepted values is refused";
    if (!SameSettings(ParseBackupFile(written), settings))
        return "a backup of accepted values restores other values";
    if (BackupFileBytes(ParseBackupFile(written)) != written)
        return "backup and restore are not a fixed point";
    return {};
}
