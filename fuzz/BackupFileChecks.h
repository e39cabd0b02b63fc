#pragma once
#include <cstdint>
#include <span>
#include <string>

// The backup file's reading without the window: the line reader over a source that hands out
// the file in chunks, the check that tells a backup from other files, and the parse/format round
// trip. An input is a header, then the file:
//   byte 0: the reader's chunk size, less one (1..256 bytes)
//   byte 1: the most the source gives per read, less one (1..256 bytes; short reads)
// An input shorter than the header is ignored. Returns what went wrong, or an empty text.
std::string CheckBackupFileInput(std::span<const std::uint8_t> input);
