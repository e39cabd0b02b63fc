#include "sim/ServeLine.h"

#include "sim/SerialLine.h"
#include "sim/Simulator.h"
#include "sim/StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace sim {

namespace {

// While nobody has the pseudo-terminal's slave open, the master reports a hang-up at once on
// every poll; looking again after this pause keeps the CPU idle and still notices a new opening
// well before its first query needs an answer.
constexpr int kAbsentPeerRetryMillis = 20;
// Output kept for a peer that does not read; beyond this it is dropped.
constexpr std::size_t kMostPendingBytes = 65536;
constexpr std::size_t kReadChunk = 4096;

int PollTimeout(const std::optional<Millis>& wakeUp, Millis now) {
    if (!wakeUp)
        return -1;
    return static_cast<int>(std::clamp<Millis::rep>((*wakeUp - now).count(), 0, INT_MAX));
}

// Writes what the line takes now; returns false when the peer has gone.
bool WriteSome(int fd, std::string& pending) {
    const ssize_t written = write(fd, pending.data(), pending.size());
    if (written > 0)
        pending.erase(0, static_cast<std::size_t>(written));
    return written >= 0 || errno == EAGAIN || errno == EINTR;
}

} // namespace

int ServeLine(SerialLine& line, Simulator& simulator, const MonotonicClock& clock) {
    // Output is written only to a peer known to be there, so nothing stale waits for the next
    // program that opens the line.
    enum class Peer { Absent, Probing, Present };
    std::string pending;
    Peer peer = Peer::Probing;
    for (;;) {
        const Millis now = simulator.TimeAt(clock.Now());
        if (simulator.HasHungUp(now)) {
            line.Close();
            return kExitHungUp;
        }
        pending += simulator.TakeDue(now);
        if (peer != Peer::Present || pending.size() > kMostPendingBytes)
            pending.clear();
        if (!pending.empty() && !WriteSome(line.Fd(), pending)) {
            peer = Peer::Absent;
            pending.clear();
        }

        const short events = static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT));
        pollfd fds[2] = {{StopSignalFd(), POLLIN, 0}, {line.Fd(), events, 0}};
        int timeout = PollTimeout(simulator.NextWakeUp(), now);
        // An absent peer's line is left out of the poll, or its hang-up would end it at once.
        const nfds_t count = peer == Peer::Absent ? 1 : 2;
        if (peer == Peer::Absent)
            timeout =
                timeout < 0 ? kAbsentPeerRetryMillis : std::min(timeout, kAbsentPeerRetryMillis);
        if (poll(fds, count, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return kExitSetupFailed;
        }
        if (fds[0].revents != 0)
            return kExitStopped;
        if (peer == Peer::Absent) {
            peer = Peer::Probing;
            continue;
        }
        const short happened = fds[1].revents;
        peer = happened & (POLLHUP | POLLERR | POLLNVAL) ? Peer::Absent : Peer::Present;
        if (happened & POLLIN) {
            char buffer[kReadChunk];
            const ssize_t received = read(line.Fd(), buffer, sizeof buffer);
            if (received > 0)
                simulator.Receive(std::string_view(buffer, static_cast<std::size_t>(received)),
                                  clock.Now());
        }
    }
}

} // namespace sim
