#pragma once
#include "sim/Time.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The --log file: one entry per received line, "YYYY-MM-DD HH:MM:SS.mmm", a tab, the line
// (made printable), flushed at once so that a test can read it while the simulator runs. On a
// stepped clock the stamp is that clock's seconds instead, so that equal runs give equal logs.
class ReceiveLog {
public:
    bool Open(const std::string& path);
    void Write(std::string_view line, std::optional<Millis> steppedClock = std::nullopt);

private:
    std::ofstream m_file;
};

} // namespace sim
