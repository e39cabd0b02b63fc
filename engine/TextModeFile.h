#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The data files are text-mode files: a string is written up to its first NUL, and every LF in
// it reaches the disk as CR LF, so that a record line already ending in CR LF ends in CR CR LF.
std::string TextModeBytes(std::string_view text);

// The first `count` lines of a text file's bytes. A line ends at LF, a CR just before the LF is
// part of the line end, and a line is read whole however long it is. Past the end of the bytes
// every further line is empty. A line is cut at its first NUL, as the string it is read into.
std::vector<std::string> TextModeLines(std::string_view bytes, std::size_t count);
