#include "bench/SteppedInstrument.h"

namespace bench {

SteppedInstrument::SteppedInstrument(const sim::SimConfig& config) : m_simulator(config) {}

std::string SteppedInstrument::Exchange(sim::Millis now) {
    // A write to a pseudo-terminal has reached the far side by the time it returns: polling the
    // far side waits for the kernel to pass the bytes on, so nothing written is missed here.
    const std::string received = m_line.receiveWaiting();
    if (!received.empty())
        m_simulator.Receive(received, now);
    const std::string answer = m_simulator.TakeDue(now);
    if (!answer.empty())
        m_line.send(answer);
    return received;
}

} // namespace bench
