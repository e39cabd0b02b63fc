#pragma once
#include <string>

namespace sim {

// Turns SIGINT, SIGTERM and SIGHUP into a readable descriptor (a self-pipe), so the main loop
// notices them in the same poll that waits for the line, and SIGPIPE into nothing.
bool InstallStopSignals(std::string& error);
int StopSignalFd();

} // namespace sim
