/*
 * Turns text files into lines that tests can count, search and compare by time. Both log parsers
 * read through ReadText and Lines, so a log that cannot be read gives them no lines rather than an
 * error.
 */
#include "support/SimulatorLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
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
        // getline takes off only the LF, so the CR of a CR LF end goes here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ReceivedLines(const std::string& log) {
    std::vector<std::string> lines;
    // Without a tab, find gives npos, and npos + 1 wraps to 0: the line is kept whole.
    for (const std::string& line : Lines(ReadText(log)))
        lines.push_back(line.substr(line.find('\t') + 1));
    return lines;
}

std::vector<StampedLine> StampedLines(const std::string& path) {
    std::vector<StampedLine> lines;
    for (const std::string& line : Lines(ReadText(path))) {
        std::tm stamp{};
        int millis = 0;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos ||
            std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d", &stamp.tm_year, &stamp.tm_mon,
                        &stamp.tm_mday, &stamp.tm_hour, &stamp.tm_min, &stamp.tm_sec, &millis) != 7)
            continue;
        // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. The -1 lets
        // mktime work out whether daylight saving applies.
        stamp.tm_year -= 1900;
        stamp.tm_mon -= 1;
        stamp.tm_isdst = -1;
        lines.push_back(
            {static_cast<long long>(std::mktime(&stamp)) * 1000 + millis, line.substr(tab + 1)});
    }
    return lines;
}

long CountOf(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::count(lines.begin(), lines.end(), wanted);
}

std::ptrdiff_t IndexOf(const std::vector<std::string>& lines, const std::string& wanted) {
    const auto found = std::find(lines.begin(), lines.end(), wanted);
    return found == lines.end() ? -1 : found - lines.begin();
}
