#pragma once
#include "sim/Time.h"

namespace sim {

class SerialLine;
class Simulator;

inline constexpr int kExitStopped = 0;
inline constexpr int kExitSetupFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitHungUp = 3;

// Passes bytes between the line and the simulator until a stop signal (kExitStopped) or the
// hang-up fault (kExitHungUp, the line closed). Sleeps in poll() whenever nothing is due. The
// clock goes on across calls, as the simulated instrument's time does when its line comes back.
int ServeLine(SerialLine& line, Simulator& simulator, const MonotonicClock& clock);

} // namespace sim
