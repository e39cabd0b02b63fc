#pragma once
#include "engine/EngineHost.h"
#include "engine/InstrumentEngine.h"

#include <array>

// The front end of the fuzz harnesses: no window and no event loop. Timers are flags, since the
// harness delivers every tick itself; what the engine reports is counted, so that a harness can
// check what an input made it report.
class CountingHost : public EngineHost {
public:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    bool TimerRunning(int id) const override;

    void OnEngineEvent(EngineEvent event) override;
    void OnDropped(Drop why) override;

    int Count(EngineEvent event) const { return m_events[static_cast<std::size_t>(event)]; }
    int Count(Drop why) const { return m_drops[static_cast<std::size_t>(why)]; }
    // Every count back to zero; the timers stay as they are.
    void ForgetReports();

private:
    static constexpr std::size_t kTimerCount = InstrumentEngine::kReconnectTimer + 1;

    std::array<bool, kTimerCount> m_timers{};
    std::array<int, static_cast<std::size_t>(EngineEvent::RestoreEnded) + 1> m_events{};
    std::array<int, static_cast<std::size_t>(Drop::LineLost) + 1> m_drops{};
};
