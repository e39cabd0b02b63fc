/*
 * Reads a file whole, splits it into lines and drops what stands before the first tab of each, so
 * that tests can count or find exact lines. Nothing is kept between calls: ReceivedLines reads the
 * log afresh each time.
 */
#include "support/SimulatorLog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ReceivedLines(const std::string& log) {
    std::vector<std::string> lines;
    // A line without a tab is kept whole: find gives npos, and npos + 1 wraps round to 0.
    for (const std::string& line : Lines(ReadText(log)))
        lines.push_back(line.substr(line.find('\t') + 1));
    return lines;
}

long CountOf(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::count(lines.begin(), lines.end(), wanted);
}

std::ptrdiff_t IndexOf(const std::vector<std::string>& lines, const std::string& wanted) {
    const auto found = std::find(lines.begin(), lines.end(), wanted);
    return found == lines.end() ? -1 : found - lines.begin();
}
