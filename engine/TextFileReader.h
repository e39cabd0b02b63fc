#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The bytes of the regular file at `path`, from its start up to at least its `lineCount`-th LF
// (or all of it when it has fewer lines), so that a large file costs only the lines wanted; never
// more than `mostBytes`. Nothing when it cannot be opened or read, or is not a regular file: a
// pipe or a device would make the window wait for data that may never come.
std::optional<std::string> ReadLeadingLines(const std::string& path, std::size_t lineCount,
                                            std::size_t mostBytes = SIZE_MAX);

// Gives up to `count` bytes of a source at `into`: how many it gave, 0 at its end, below 0 when
// reading failed (errno EINTR: try again).
using ReadChunk = std::function<long(char* into, std::size_t count)>;

// The reading of ReadLeadingLines over any source, `chunkSize` bytes asked for at a time.
std::optional<std::string> ReadLeadingLines(const ReadChunk& read, std::size_t lineCount,
                                            std::size_t mostBytes, std::size_t chunkSize);
