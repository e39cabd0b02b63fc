#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <termios.h>

// The far end of a serial line for tests: a pseudo-terminal whose master the test holds in raw
// mode while the code under test opens the slave path.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    // The slave's line settings, which the master reads and sets on Linux.
    termios lineSettings() const;
    void setLineSettings(const termios& settings);

    void send(std::string_view bytes);
    // Sends and waits (bounded) until the bytes wait at the slave's side to be read, so that a
    // read made right after takes them all.
    void deliver(std::string_view bytes);
    // Waits a bounded time for count bytes; fewer come back if they never arrive.
    std::string receive(std::size_t count);
    // Takes the input waiting now, without waiting for more.
    std::string receiveWaiting();
    // True when input is waiting now.
    bool hasInput() const;
    void closeMaster();

private:
    int m_master = -1;
    int m_slaveProbe = -1; // a second opening of the slave, to look at its input queue
    std::string m_slavePath;
};
