#include "engine/EndOnSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

void OnEndingSignal(int signal) {
    const int savedErrno = errno;
    // The signal number travels as the byte: every ending signal is below 128.
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

EndOnSignals::EndOnSignals(std::function<void(int signal)> end) : m_end(std::move(end)) {
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return; // the signals keep their default action: the process ends at once, as before
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        int first = 0;
        for (ssize_t count; (count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0;)
            if (first == 0)
                first = static_cast<unsigned char>(bytes[0]);
        // A second signal while ending changes nothing: the first one is being acted on.
        m_notifier->setEnabled(false);
        m_end(first);
    });
    SetHandler(OnEndingSignal);
}

EndOnSignals::~EndOnSignals() {
    if (!m_notifier)
        return;
    SetHandler(SIG_DFL);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
