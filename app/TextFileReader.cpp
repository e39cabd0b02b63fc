/*
 * Reads a regular file in 64 KiB chunks until enough line feeds have been counted, the file ends
 * or a read fails.
 */
#include "app/TextFileReader.h"

#include "app/FileDescriptor.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> ReadLeadingLines(const std::string& path, std::size_t lineCount) {
    // Opened without waiting, so that a pipe without a writer cannot hold the open itself.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // fstat asks the opened descriptor, so the file checked is the one read even if the path
    // changes meanwhile.
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    std::string bytes;
    std::size_t linesRead = 0;
    char chunk[64 * 1024];
    while (linesRead < lineCount) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // The whole chunk is kept, so the result can run past the last wanted line.
        linesRead += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}
