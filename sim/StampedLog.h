#pragma once
#include "sim/Time.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// A log of one entry a line: "YYYY-MM-DD HH:MM:SS.mmm", a tab, the text (made printable),
// flushed at once so that a test can read it while the simulator runs. On a stepped clock the
// stamp is that clock's seconds instead, so that equal runs give equal logs. The --log file
// (every line received) and the --events file (every phase of a test) are such logs.
class StampedLog {
public:
    bool Open(const std::string& path);
    // Stamped now, or with the stepped clock's time.
    void Write(std::string_view text, std::optional<Millis> steppedClock = std::nullopt);
    // Stamped with a wall-clock time of its own.
    void WriteAt(std::string_view text, std::chrono::system_clock::time_point when);

private:
    void WriteStamped(const std::string& stamp, std::string_view text);

    std::ofstream m_file;
};

} // namespace sim
