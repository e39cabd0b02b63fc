#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// One received line taken apart: ":VOLTAGE 500" is prefix ':', keyword "VOLTAGE", no query,
// argument "500"; "*IDN?" is prefix '*', keyword "IDN", a query, no argument.
struct CommandLine {
    char prefix = ':';
    std::string keyword;
    bool query = false;
    std::string argument;
};

// Letters are taken in either case and blanks around the line are ignored. Nothing comes back
// for a line that is not a command: empty, no ':' or '*' in front, no keyword, bytes that no
// command uses.
std::optional<CommandLine> ParseCommandLine(std::string_view line);

} // namespace sim
