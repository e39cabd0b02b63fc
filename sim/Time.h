#pragma once
#include <chrono>

namespace sim {

// A moment on the simulator's clock, in milliseconds from an arbitrary start. The program feeds
// the monotonic clock and tests feed whatever they like, so every timed behaviour is reproducible.
using Millis = std::chrono::milliseconds;

// The program's clock: the monotonic clock from the moment this was made.
class MonotonicClock {
public:
    Millis Now() const {
        return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - m_start);
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace sim
