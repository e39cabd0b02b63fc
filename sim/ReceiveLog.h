#pragma once
#include <fstream>
#include <string>
#include <string_view>

namespace sim {

// The --log file: one entry per received line, "YYYY-MM-DD HH:MM:SS.mmm", a tab, the line
// (made printable), flushed at once so that a test can read it while the simulator runs.
class ReceiveLog {
public:
    bool Open(const std::string& path);
    void Write(std::string_view line);

private:
    std::ofstream m_file;
};

} // namespace sim
