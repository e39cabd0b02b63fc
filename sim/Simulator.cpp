/*
 * Runs the simulated instrument on moments handed in by the caller: received bytes become lines,
 * the instrument answers them, and the replies wait in the output until TakeDue collects them.
 * Between calls the caller may sleep until NextWakeUp. Data lines and phase reports are caught up
 * with rather than scheduled: counters hold how many belong to the current run, which is
 * recognised by its start moment, and they begin again at zero when that moment changes.
 */
#include "sim/Simulator.h"

#include <algorithm>
#include <cctype>

namespace sim {

Simulator::Simulator(const SimConfig& config)
    : m_config(config), m_instrument(config), m_output(config.faults) {}

void Simulator::Receive(std::string_view bytes, Millis now) {
    // Must precede the lines, since a START or STOP among them changes the run from which the due
    // data lines are worked out.
    SendDataLines(TimeAt(now));
    for (const std::string& line : m_lines.Feed(bytes)) {
        if (m_config.lineStep)
            m_steppedNow += *m_config.lineStep;
        const Millis at = TimeAt(now);
        // Reports what was due before the line can alter the run's phases.
        TellPhases(at);
        if (m_observer)
            m_observer(line);
        if (const std::optional<std::string> reply = m_instrument.Handle(line, at)) {
            const bool slow = !m_config.faults.slowOnlyInTests ||
                              m_instrument.Run().PhaseAt(at) != RunPhase::Idle;
            const Millis sent = at + (slow ? m_config.faults.replyDelay : Millis(0));
            m_output.Send(*reply, sent);
            // Only answered queries count. The pause after the reply matters because the serving
            // loop checks for a hang-up before it collects output.
            if (IsResultQuery(line) && ++m_resultsSent == m_config.faults.hangUpAfterResults)
                m_resultHangUp = sent + kResultHangUpPause;
        }
        // A START or STOP changes the phase at once.
        TellPhases(at);
    }
}

std::string Simulator::TakeDue(Millis now) {
    const Millis at = TimeAt(now);
    TellPhases(at);
    SendDataLines(at);
    return m_output.TakeDue(at);
}

std::optional<Millis> Simulator::NextWakeUp() const {
    std::optional<Millis> next;
    for (const std::optional<Millis> moment :
         {m_output.NextDue(), NextDataLine(), HangUpMoment(), NextPhaseChange()}) {
        if (moment && (!next || *moment < *next))
            next = moment;
    }
    return next;
}

bool Simulator::HasHungUp(Millis now) const {
    const std::optional<Millis> moment = HangUpMoment();
    return moment && TimeAt(now) >= *moment;
}

void Simulator::SendDataLines(Millis now) {
    if (!m_config.faults.dataOut)
        return;
    const std::optional<Millis> runStart = m_instrument.Run().MomentIntoRun(0);
    if (runStart != m_dataRunStart) {
        m_dataRunStart = runStart;
        m_dataLinesSent = 0;
    }
    // Catches up after a late call: with one line sent and 3.5 s of test gone, it sends those of
    // seconds 2 and 3, each stamped with its own moment.
    for (std::optional<Millis> due = NextDataLine(); due && *due <= now; due = NextDataLine()) {
        m_output.Send(m_instrument.DataLine(*due), *due);
        ++m_dataLinesSent;
    }
}

void Simulator::TellPhases(Millis now) {
    if (!m_phaseObserver)
        return;
    const TestRun& run = m_instrument.Run();
    if (run.MomentIntoRun(0) != m_phasesRunStart) {
        m_phasesRunStart = run.MomentIntoRun(0);
        m_phasesTold = 0;
    }
    const std::vector<PhaseChange> changes = run.PhaseChanges();
    for (; m_phasesTold < changes.size() && changes[m_phasesTold].at <= now; ++m_phasesTold)
        m_phaseObserver(changes[m_phasesTold]);
}

std::optional<Millis> Simulator::NextPhaseChange() const {
    // On the stepped clock no moment comes without a line, which tells what is due itself.
    if (!m_phaseObserver || m_config.lineStep)
        return std::nullopt;
    const TestRun& run = m_instrument.Run();
    const std::vector<PhaseChange> changes = run.PhaseChanges();
    // A run that TellPhases has not seen yet has had nothing told, whatever the old counter says.
    const std::size_t told = run.MomentIntoRun(0) == m_phasesRunStart ? m_phasesTold : 0;
    return told < changes.size() ? std::optional(changes[told].at) : std::nullopt;
}

std::optional<Millis> Simulator::NextDataLine() const {
    if (!m_config.faults.dataOut)
        return std::nullopt;
    const TestRun& run = m_instrument.Run();
    const bool sameRun = run.MomentIntoRun(0) == m_dataRunStart;
    // Test seconds count from 1, so the next one is the number sent plus one.
    return run.MomentOfTestSecond(sameRun ? m_dataLinesSent + 1 : 1);
}

std::optional<Millis> Simulator::HangUpMoment() const {
    if (m_hangUpOver)
        return std::nullopt;
    // Once set, this moment takes precedence over the one counted from START.
    if (m_resultHangUp)
        return m_resultHangUp;
    if (!m_config.faults.hangUpAfterSeconds)
        return std::nullopt;
    return m_instrument.Run().MomentIntoRun(*m_config.faults.hangUpAfterSeconds);
}

bool Simulator::IsResultQuery(std::string_view line) {
    // Five characters cover both the short and the long form, in either case.
    std::string upper(line.substr(0, 5));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == ":RRES";
}

} // namespace sim
