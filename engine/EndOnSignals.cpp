#include "engine/EndOnSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ};
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_caught = 0;

void OnSignal(int signal) {
    const int savedErrno = errno;
    if (signal != SIGTSTP && g_caught == 0)
        g_caught = signal;
    // The signal number travels as the byte: every signal taken here is below 128.
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void SetHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void SetHandlers(void (*handler)(int), bool suspension) {
    for (const int signal : kEndingSignals)
        SetHandler(signal, handler);
    if (suspension)
        SetHandler(SIGTSTP, handler);
}

} // namespace

EndOnSignals::EndOnSignals(std::function<void(int signal)> end,
                           std::function<bool()> refuseSuspension)
    : m_end(std::move(end)), m_refuseSuspension(std::move(refuseSuspension)) {
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return; // the signals keep their default action: the process ends at once, as before
    g_caught = 0;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        for (ssize_t count; (count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0;)
            for (ssize_t n = 0; n < count; ++n) {
                const int signal = static_cast<unsigned char>(bytes[n]);
                if (signal == SIGTSTP) {
                    Suspend();
                } else if (!m_ended) {
                    // A second ending signal changes nothing: the first one is being acted on.
                    m_ended = true;
                    m_end(signal);
                }
            }
    });
    SetHandlers(OnSignal, static_cast<bool>(m_refuseSuspension));
}

EndOnSignals::~EndOnSignals() {
    if (!m_notifier)
        return;
    SetHandlers(SIG_DFL, static_cast<bool>(m_refuseSuspension));
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int EndOnSignals::Caught() {
    return g_caught;
}

void EndOnSignals::Suspend() {
    if (m_refuseSuspension())
        return;
    // Stopped here as the default action stops it, until SIGCONT; then taken again.
    SetHandler(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    SetHandler(SIGTSTP, OnSignal);
}
