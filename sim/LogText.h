#pragma once
#include <string>
#include <string_view>

namespace sim {

// A received line made fit for a one-line-per-entry text log: printable ASCII stays as it is,
// a backslash is doubled, every other byte is written \xNN.
std::string PrintableLine(std::string_view line);

} // namespace sim
