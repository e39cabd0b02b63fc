#pragma once
#include "bench/BenchFigures.h"
#include "bench/SteppedInstrument.h"
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"

#include <array>
#include <optional>
#include <string>

namespace bench {

// One measurement run at interval 1 s with interval polling on and no measure time, replayed
// tick by tick on the engine alone, as kesto-cli runs it: a SessionState and its
// InstrumentEngine with a host that shows nothing, the serial port on a pseudo-terminal and the
// simulated instrument at the far end on a clock stepped 100 ms a tick. No widget is involved.
// Every run has its own engine, line and clock, so several can be driven in turns.
class EngineRun : private EngineHost {
public:
    static constexpr long kTicksPerRecord = 10; // interval 1 s at one tick per 100 ms

    // The run's journal goes to `journalFolder`.
    explicit EngineRun(const std::string& journalFolder);
    ~EngineRun() override;
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // Opens the port, identifies and reads back, then starts the run; false with the reason
    // when the engine did not get there.
    bool Start(std::string& why);
    // What the event loop has for the port, then one receive tick; the instrument answers
    // after it.
    TickCost Tick();
    // Ticks until the run holds `records` records.
    void GrowTo(long records);
    // Handles what the last tick left for the event loop, so that none of it is taken into the
    // next tick of another run.
    void Settle();

    long Records() const { return m_ticksSinceStart / kTicksPerRecord; }
    // Whether the engine holds exactly the records ticked for, still measuring.
    bool Consistent(std::string& why) const;
    const SessionState& State() const { return m_state; }

private:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    bool TimerRunning(int id) const override;
    void OnEngineEvent(EngineEvent) override {}
    void OnDropped(Drop why) override { m_dropped = why; }

    void Exchange() { m_instrument.Exchange(m_now); }

    // First, so that the far end outlives the port that the state closes.
    SteppedInstrument m_instrument;
    SessionState m_state;
    InstrumentEngine m_engine{m_state, *this};
    // Whether each of the engine's timers runs; the ticks themselves come from Tick() only.
    std::array<bool, 4> m_timers{};
    std::optional<Drop> m_dropped;
    sim::Millis m_now{0};
    long m_ticksSinceStart = 0;
};

} // namespace bench
