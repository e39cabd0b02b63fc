/*
 * Turns stop signals into a byte in a pipe, which waiting code can poll. InstallStopSignals has to
 * succeed before a signal can be noticed this way. Nothing here reads the byte back, so after a
 * signal the descriptor stays readable and later waits end at once.
 */
#include "sim/StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {

int g_pipe[2] = {-1, -1};

void OnStopSignal(int) {
    // The handler may interrupt code that is about to look at errno, so the value is put back. If
    // the pipe is full the write fails instead of blocking, and nothing is lost, as bytes are
    // already waiting.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

bool InstallStopSignals(std::string& error) {
    // The pipe is made before the handlers are installed, since they write to it.
    if (pipe(g_pipe) != 0 || !MakeNonBlocking(g_pipe[0]) || !MakeNonBlocking(g_pipe[1])) {
        error = std::string("cannot make the signal pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigaction(signal, &action, nullptr) != 0) {
            error = std::string("cannot catch signals: ") + std::strerror(errno);
            return false;
        }
    }
    // Writing to a closed pipe then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int StopSignalFd() {
    return g_pipe[0];
}

bool StopSignalWithin(Millis pause) {
    const auto end = std::chrono::steady_clock::now() + pause;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<Millis>(end - std::chrono::steady_clock::now());
        pollfd stop{StopSignalFd(), POLLIN, 0};
        // A negative timeout would wait forever, hence the floor of 0. After an interruption only
        // the rest is waited: 300 ms when 200 of 500 have passed.
        const int ready = poll(&stop, 1, static_cast<int>(std::max<Millis::rep>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace sim
