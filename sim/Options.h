#pragma once
#include "sim/SimConfig.h"

#include <optional>
#include <string>
#include <variant>

namespace sim {

struct Options {
    bool help = false;
    std::string linkPath = "/tmp/ttyKESTO0";
    std::string devicePath; // empty: make a pseudo-terminal instead
    int baud = 9600;
    std::string logPath;    // empty: no log
    std::string eventsPath; // empty: no log of the test's phases
    // After a hang-up, the line comes back under the same name this much later, once.
    std::optional<double> backAfterSeconds;
    SimConfig config;
};

// The options of the command line, or a message saying what is wrong with them.
std::variant<Options, std::string> ParseOptions(int argc, const char* const* argv);

std::string HelpText();

} // namespace sim
