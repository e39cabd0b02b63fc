#pragma once
#include <string>
#include <vector>

// The instrument simulator run as its own process on a pseudo-terminal with a link of its own,
// ended when the object goes.
class SimulatorProcess {
public:
    // On a link of its own, unless one is given (to play an instrument that comes back), or on
    // the device that a --device option names.
    explicit SimulatorProcess(const std::vector<std::string>& options = {},
                              const std::string& link = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The link, or the device, it serves.
    const std::string& Link() const { return m_link; }
    // Starts a test as the instrument's front panel would, with no program holding the line: a
    // test without end (measure time 0) that goes on until a stop. True once the commands are
    // written; the simulator's --log shows when it has read them.
    bool StartTestAtFrontPanel() const;
    // Enters commands as the instrument's front panel would ("MTIMER 0\r\n": the measure time
    // set to 0 by hand), with no program holding the line; true once written.
    bool EnterAtFrontPanel(const std::string& commands) const;
    // Ends the simulator as if it were switched off; returns its exit status.
    int Stop();
    // Sends it a signal: SIGSTOP freezes it as an instrument that no longer answers, SIGCONT
    // lets it go on.
    void Signal(int signal) const;

private:
    bool HoldsDevice() const;

    std::string m_link;
    int m_pid = -1;
};

// A link path no other test uses.
std::string UniqueLink();

// Runs the event loop until `done` holds or `limitMs` has passed; returns whether it held.
template <class Predicate> bool RunEventsUntil(Predicate done, int limitMs);

#include "support/SimulatorProcess.inl"
