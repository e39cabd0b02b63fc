#pragma once
#include <string>
#include <vector>

// The instrument simulator run as its own process on a pseudo-terminal with a link of its own,
// ended when the object goes.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::vector<std::string>& options = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    const std::string& Link() const { return m_link; }
    // Ends the simulator as if it were switched off; returns its exit status.
    int Stop();

private:
    std::string m_link;
    int m_pid = -1;
};

// Runs the event loop until `done` holds or `limitMs` has passed; returns whether it held.
template <class Predicate> bool RunEventsUntil(Predicate done, int limitMs);

#include "support/SimulatorProcess.inl"
