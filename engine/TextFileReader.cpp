/*
 * Reads the start of a file in chunks until enough LFs are counted, the byte limit is reached or
 * the source ends. The path overload opens and checks the file, then passes a read callback to the
 * other overload, which does the counting. Chunks are kept whole, so the result can run past the
 * last line wanted.
 */
#include "engine/TextFileReader.h"

#include "serial/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFileChunkBytes = std::size_t{64} * 1024;

} // namespace

std::optional<std::string> ReadLeadingLines(const ReadChunk& read, std::size_t lineCount,
                                            std::size_t mostBytes, std::size_t chunkSize) {
    std::string bytes;
    std::size_t linesRead = 0;
    // At least one byte, because asking for none would give 0, which the loop takes for the end.
    std::vector<char> chunk(std::max<std::size_t>(chunkSize, 1));
    while (linesRead < lineCount && bytes.size() < mostBytes) {
        const long got = read(chunk.data(), std::min(chunk.size(), mostBytes - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const auto end = chunk.begin() + got;
        linesRead += static_cast<std::size_t>(std::count(chunk.begin(), end, '\n'));
        bytes.append(chunk.begin(), end);
    }
    return bytes;
}

std::optional<std::string> ReadLeadingLines(const std::string& path, std::size_t lineCount,
                                            std::size_t mostBytes) {
    // Opened without waiting, so that a pipe without a writer cannot hold the open itself.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // The type is checked on the open descriptor, so the file checked is the one read.
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto read = [&file](char* into, std::size_t count) {
        return static_cast<long>(::read(file.Get(), into, count));
    };
    return ReadLeadingLines(read, lineCount, mostBytes, kFileChunkBytes);
}
