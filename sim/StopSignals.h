#pragma once
#include "sim/Time.h"

#include <string>

namespace sim {

// Turns SIGINT, SIGTERM and SIGHUP into a readable descriptor (a self-pipe), so the main loop
// notices them in the same poll that waits for the line, and SIGPIPE into nothing.
bool InstallStopSignals(std::string& error);
int StopSignalFd();
// Sleeps for `pause` unless a stop signal comes first; true when one came.
bool StopSignalWithin(Millis pause);

} // namespace sim
