#pragma once
#include <cstddef>
#include <optional>
#include <string>

// The bytes of the regular file at `path`, from its start up to at least its `lineCount`-th LF
// (or all of it when it has fewer lines), so that a large file costs only the lines wanted.
// Nothing when it cannot be opened or read, or is not a regular file: a pipe or a device would
// make the window wait for data that may never come.
std::optional<std::string> ReadLeadingLines(const std::string& path, std::size_t lineCount);
