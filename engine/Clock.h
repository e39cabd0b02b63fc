#pragma once
#include "engine/LocalTime.h"

#include <chrono>
#include <functional>

// The clocks the program reads. Real runs use the real ones; a test swaps in its own and puts
// them back after, so that time stamps and run times come out the same on every run.
struct Clocks {
    std::function<LocalTime()> now;
    // Time since an arbitrary start that never jumps (runs are timed on it), and the wall clock.
    std::function<std::chrono::nanoseconds()> monotonic;
    std::function<std::chrono::system_clock::time_point()> wallClock;
};

Clocks& GetClocks();
Clocks RealClocks();

LocalTime Now();
std::chrono::nanoseconds MonotonicNow();
std::chrono::system_clock::time_point WallClockNow();
