/*
 * Takes one received line apart into prefix, keyword, query mark and argument, folded to upper
 * case, and refuses the whole line when the prefix or keyword does not fit, so a caller never sees
 * half a command.
 */
#include "sim/CommandLine.h"

#include <algorithm>

namespace sim {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsPrintable(char c) {
    return c >= ' ' && c <= '~';
}

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<CommandLine> ParseCommandLine(std::string_view line) {
    line = Trimmed(line);
    const bool printable =
        std::all_of(line.begin(), line.end(), [](char c) { return IsPrintable(c) || IsBlank(c); });
    if (line.empty() || !printable || (line.front() != ':' && line.front() != '*'))
        return std::nullopt;

    CommandLine command;
    command.prefix = line.front();
    line.remove_prefix(1);
    // With no blank, find_first_of gives npos; min turns it into the line's length, so the substr
    // for the argument yields an empty text instead of throwing.
    const std::size_t blank = std::min(line.find_first_of(" \t"), line.size());
    std::string_view keyword = line.substr(0, blank);
    if (!keyword.empty() && keyword.back() == '?') {
        command.query = true;
        keyword.remove_suffix(1);
    }
    if (keyword.empty())
        return std::nullopt;
    for (const char c : keyword) {
        const char upper = UpperCase(c);
        if (!IsLetter(upper))
            return std::nullopt;
        command.keyword.push_back(upper);
    }
    for (const char c : Trimmed(line.substr(blank)))
        command.argument.push_back(UpperCase(c));
    return command;
}

} // namespace sim
