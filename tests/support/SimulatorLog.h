#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Reading what the simulator received (its --log) and the texts the tests' programs wrote.

// The whole text of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);
// Lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& text);
// The lines the simulator received (its --log), in order, without their time stamps.
std::vector<std::string> ReceivedLines(const std::string& log);

// A line of the simulator's --log or --events file with its stamp:
// "2026-12-17 15:07:37.123<TAB>:START".
struct StampedLine {
    long long ms; // local time, with the date, in ms since the epoch
    std::string text;
};
// The stamped lines of such a file, in order; lines without a stamp are left out.
std::vector<StampedLine> StampedLines(const std::string& path);
// How often `wanted` stands among the lines, and where first (-1 when nowhere).
long CountOf(const std::vector<std::string>& lines, const std::string& wanted);
std::ptrdiff_t IndexOf(const std::vector<std::string>& lines, const std::string& wanted);
