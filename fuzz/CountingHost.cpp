#include "fuzz/CountingHost.h"

#include <stdexcept>
#include <string>

namespace {

// The engine names its timers by the ids it declares; any other id is a fault of the engine.
std::size_t TimerIndex(int id, std::size_t count) {
    if (id < 0 || static_cast<std::size_t>(id) >= count)
        throw std::out_of_range("the engine named a timer it does not have: " + std::to_string(id));
    return static_cast<std::size_t>(id);
}

} // namespace

void CountingHost::StartTimer(int id, int) {
    m_timers[TimerIndex(id, kTimerCount)] = true;
}

void CountingHost::StopTimer(int id) {
    m_timers[TimerIndex(id, kTimerCount)] = false;
}

bool CountingHost::TimerRunning(int id) const {
    return m_timers[TimerIndex(id, kTimerCount)];
}

void CountingHost::OnEngineEvent(EngineEvent event) {
    ++m_events[static_cast<std::size_t>(event)];
}

void CountingHost::OnDropped(Drop why) {
    ++m_drops[static_cast<std::size_t>(why)];
}

void CountingHost::ForgetReports() {
    m_events.fill(0);
    m_drops.fill(0);
}
