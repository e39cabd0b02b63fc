#pragma once
#include <chrono>

namespace sim {

// A moment on the simulator's clock, in milliseconds from an arbitrary start. The program feeds
// the monotonic clock and tests feed whatever they like, so every timed behaviour is reproducible.
using Millis = std::chrono::milliseconds;

} // namespace sim
