#pragma once
#include "sim/Simulator.h"
#include "support/PseudoTerminal.h"

#include <string>

namespace bench {

// The simulated instrument on the far end of a pseudo-terminal, on a clock that the caller
// steps: a run of many hours is replayed as fast as the controller takes it, and every answer
// is on the line before the controller's next read, so the replay is the same every time.
class SteppedInstrument {
public:
    explicit SteppedInstrument(const sim::SimConfig& config = {});

    // The path the controller opens.
    const std::string& Port() const { return m_line.slavePath(); }

    // Takes everything the controller has written, lets the instrument act on it at `now` and
    // puts its answer on the line. Returns the bytes taken.
    std::string Exchange(sim::Millis now);

private:
    PseudoTerminal m_line;
    sim::Simulator m_simulator;
};

} // namespace bench
