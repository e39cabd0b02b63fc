/*
 * Plays the far end of a serial line through a pseudo-terminal: the constructor opens the master,
 * sets the line raw and opens the slave a second time as a probe. Bytes sent go to whoever reads
 * the slave, and receive takes what was written there. The probe lets deliver see when its bytes
 * have arrived. Both receive and deliver stop waiting after kReceiveLimitMs, so a silent line
 * cannot hold them for ever.
 */
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kReceiveLimitMs = 5000;

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

PseudoTerminal::PseudoTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    require(m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0,
            "cannot create a pseudo-terminal");
    char name[128] = {};
    require(::ptsname_r(m_master, name, sizeof name) == 0, "cannot name the pseudo-terminal");
    m_slavePath = name;
    // Raw, so that bytes pass unchanged: otherwise the terminal would echo what the test sends and
    // could turn CR into NL.
    termios raw = lineSettings();
    ::cfmakeraw(&raw);
    setLineSettings(raw);
    // Opened before the code under test takes the line for itself, which may forbid new openings.
    m_slaveProbe = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    closeMaster();
}

termios PseudoTerminal::lineSettings() const {
    termios settings{};
    require(::tcgetattr(m_master, &settings) == 0, "cannot read the line settings");
    return settings;
}

void PseudoTerminal::setLineSettings(const termios& settings) {
    require(::tcsetattr(m_master, TCSANOW, &settings) == 0, "cannot set the line settings");
}

void PseudoTerminal::send(std::string_view bytes) {
    // A write may take only part of the bytes; the rest goes round again, as does everything left
    // when a signal interrupts.
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_master, bytes.data(), bytes.size());
        require(written > 0 || errno == EINTR, "cannot write to the pseudo-terminal");
        bytes.remove_prefix(written > 0 ? static_cast<std::size_t>(written) : 0);
    }
}

std::string PseudoTerminal::receive(std::size_t count) {
    std::string received;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveLimitMs);
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
        // The short poll brings the loop back to the deadline check about every 10 ms while
        // nothing arrives.
        pollfd wanted{m_master, POLLIN, 0};
        if (::poll(&wanted, 1, 10) <= 0)
            continue;
        if (!(wanted.revents & POLLIN)) {
            // Hung up while the slave is closed: poll returns at once, so do not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        char chunk[512];
        // Reads no more than is still wanted, so later bytes stay for the next call.
        const ssize_t got =
            ::read(m_master, chunk, std::min(sizeof chunk, count - received.size()));
        if (got > 0)
            received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
}

std::string PseudoTerminal::receiveWaiting() {
    std::string received;
    char chunk[4096];
    while (hasInput()) {
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
}

void PseudoTerminal::deliver(std::string_view bytes) {
    require(m_slaveProbe >= 0, "cannot look at the slave side");
    int waiting = 0;
    require(::ioctl(m_slaveProbe, FIONREAD, &waiting) == 0, "cannot read the slave's queue");
    send(bytes);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveLimitMs);
    // Bytes still unread count too: with 3 waiting and 5 sent, the wait is for 8. A reader taking
    // bytes meanwhile keeps the count short, and the call then returns at the deadline without an
    // error.
    const int wanted = waiting + static_cast<int>(bytes.size());
    while (std::chrono::steady_clock::now() < deadline) {
        if (::ioctl(m_slaveProbe, FIONREAD, &waiting) == 0 && waiting >= wanted)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PseudoTerminal::hasInput() const {
    pollfd wanted{m_master, POLLIN, 0};
    return ::poll(&wanted, 1, 0) > 0 && (wanted.revents & POLLIN);
}

void PseudoTerminal::closeMaster() {
    // Both descriptors become -1, so the destructor closes nothing twice after a test has closed
    // the line itself.
    if (m_slaveProbe >= 0)
        ::close(m_slaveProbe);
    m_slaveProbe = -1;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
