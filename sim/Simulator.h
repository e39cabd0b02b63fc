#pragma once
#include "sim/Instrument.h"
#include "sim/LineAssembler.h"
#include "sim/SimConfig.h"
#include "sim/Time.h"
#include "sim/WireOutput.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The whole simulated instrument without any device: bytes from the line go in, bytes for the
// line come out, and the caller says what time it is. The caller writes out TakeDue() whenever
// NextWakeUp() comes round and whenever it has passed bytes in.
class Simulator {
public:
    using LineObserver = std::function<void(std::string_view line)>;
    using PhaseObserver = std::function<void(PhaseChange change)>;

    explicit Simulator(const SimConfig& config);

    // Called with every line received, its ending removed, before it is acted on.
    void ObserveLines(LineObserver observer) { m_observer = std::move(observer); }
    // Called with every phase the instrument's test enters (delay, test, discharge, stopped),
    // stamped with the moment it entered it; once that moment has come, and before a line
    // received later is acted on. A wake-up is due at each such moment, so that it is told in
    // time, unless the clock steps with the lines received.
    void ObservePhases(PhaseObserver observer) { m_phaseObserver = std::move(observer); }

    void Receive(std::string_view bytes, Millis now);
    std::string TakeDue(Millis now);
    // The next moment at which something is due; nothing while only new input can change things.
    std::optional<Millis> NextWakeUp() const;
    // True once the line should go away (the hang-up fault).
    bool HasHungUp(Millis now) const;
    // The line is back after the hang-up: the instrument goes on as it was, and hangs up no more.
    void LineBack() { m_hangUpOver = true; }
    // The simulator's own time for the caller's `now`: the same, unless the clock steps with
    // each line received (SimConfig::lineStep); then every moment here is on that clock.
    Millis TimeAt(Millis now) const { return m_config.lineStep ? m_steppedNow : now; }

    const Instrument& Device() const { return m_instrument; }

private:
    void SendDataLines(Millis now);
    void TellPhases(Millis now);
    std::optional<Millis> NextPhaseChange() const;
    std::optional<Millis> NextDataLine() const;
    std::optional<Millis> HangUpMoment() const;
    static bool IsResultQuery(std::string_view line);

    SimConfig m_config;
    LineAssembler m_lines;
    Instrument m_instrument;
    WireOutput m_output;
    LineObserver m_observer;
    PhaseObserver m_phaseObserver;
    std::optional<Millis> m_phasesRunStart; // the run whose phases are being told
    std::size_t m_phasesTold = 0;
    std::optional<Millis> m_dataRunStart; // the run whose result lines are being sent
    int m_dataLinesSent = 0;
    int m_resultsSent = 0;
    std::optional<Millis> m_resultHangUp; // when the line goes after the last result asked for
    Millis m_steppedNow{0};
    bool m_hangUpOver = false;
};

} // namespace sim
