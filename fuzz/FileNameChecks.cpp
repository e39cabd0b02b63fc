/*
 * Cuts one input into a time, three reply lines and the panel text, each taken off the front of
 * what the last step left. The replies pass through the engine's own token reader before the name
 * builders get them, and both names are checked before one of them becomes a path to write. The
 * first broken rule found in the names ends the run, and its text is the result.
 */
#include "fuzz/FileNameChecks.h"

#include "engine/DefaultFileNames.h"
#include "engine/Identity.h"
#include "engine/ReplyToken.h"
#include "engine/SafeFileWriter.h"
#include "engine/TextModeFile.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTimeBytes = 6;

// The next LF-ended line of `bytes`, taken from it; the rest when there is no LF.
std::string_view TakeLine(std::string_view& bytes) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    // With no LF, end + 1 would wrap to 0 and remove nothing, so the next call would read the same
    // text again. "a\nb" gives "a", then "b", then empty lines.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    return line;
}

// The value the controller keeps of a reply line (the line end it stops at included).
std::string ReplyValue(std::string_view line) {
    // The CR goes on a copy, so even an empty line hands the reader one byte.
    const std::string withEnd = std::string(line) + '\r';
    return ReadReplyToken(withEnd.data(), static_cast<int>(withEnd.size())).text;
}

// A name the save dialog offers must be one file in the directory it opens in.
std::string CheckName(const std::string& name, const std::string& extension) {
    if (!name.ends_with(extension))
        return "a default name without its extension: " + name;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return "a default name that is not one file name: " + name;
    return {};
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::string CheckFileNameInput(std::span<const std::uint8_t> input, const fs::path& directory) {
    if (input.size() < kTimeBytes)
        return {};
    // The bytes go in unreduced, so a month of 0 or 255 reaches the name builders too.
    const LocalTime time{2000 + input[0], input[1], input[2],
                                    input[3],        input[4], input[5]};
    std::string_view rest(reinterpret_cast<const char*>(input.data()) + kTimeBytes,
                          input.size() - kTimeBytes);
    const std::string speed = ReplyValue(TakeLine(rest));
    const std::string voltage = ReplyValue(TakeLine(rest));
    const std::string deviceId = DeviceIdOf(ReplyValue(TakeLine(rest)));
    const std::string_view panelText = rest;

    const std::string recordName = RecordFileName(speed, voltage, deviceId, time);
    const std::string backupName = BackupFileName(deviceId, time);
    if (std::string problem = CheckName(recordName, ".txt"); !problem.empty())
        return problem;
    if (std::string problem = CheckName(backupName, ".dat"); !problem.empty())
        return problem;

    const fs::path file = directory / recordName;
    const std::string bytes = TextModeBytes(panelText);
    if (!ReplaceFileContents(file.string(), bytes))
        return "the record file could not be written: " + recordName;
    std::string problem;
    if (ReadFile(file) != bytes)
        problem = "the record file does not hold the panel's text";
    std::error_code error;
    // The directory must be empty on entry. One that cannot be opened yields the end iterator, so
    // it counts 0 and is reported as well.
    const auto entries = std::distance(fs::directory_iterator(directory, error), {});
    if (entries != 1)
        problem = "writing the record file left other files behind";
    // Removed after a mismatch too, or the leftover would upset the next input's count.
    fs::remove(file, error);
    return problem;
}
