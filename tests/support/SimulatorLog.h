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
// How often `wanted` stands among the lines, and where first (-1 when nowhere).
long CountOf(const std::vector<std::string>& lines, const std::string& wanted);
std::ptrdiff_t IndexOf(const std::vector<std::string>& lines, const std::string& wanted);
