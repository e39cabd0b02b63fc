#pragma once

namespace sim {

class SerialLine;
class Simulator;

inline constexpr int kExitStopped = 0;
inline constexpr int kExitSetupFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitHungUp = 3;

// Passes bytes between the line and the simulator until a stop signal (kExitStopped) or the
// hang-up fault (kExitHungUp, the line closed). Sleeps in poll() whenever nothing is due.
int ServeLine(SerialLine& line, Simulator& simulator);

} // namespace sim
