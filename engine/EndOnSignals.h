#pragma once
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGXFSZ (logout, kill, Ctrl+C or Ctrl+\ in the
// terminal, a file grown to the file-size limit) into a call made from the event loop, where the
// program can give its resources back and end in order. A handler of its own writes one byte to
// a pipe, the only thing safe to do inside it; the event loop reads it. While the object lives,
// those signals no longer end the process at once; the write that SIGXFSZ comes with fails
// (EFBIG) instead of killing the process.
//
// SIGTSTP (Ctrl+Z) is taken the same way when `refuseSuspension` is given: the event loop asks
// it, and the process stops as usual (until SIGCONT) only when it does not refuse; it says why
// itself when it does. Without it, SIGTSTP keeps its default action.
class EndOnSignals : public QObject {
    Q_OBJECT
public:
    // `end` is given the number of the ending signal that came first, once.
    explicit EndOnSignals(std::function<void(int signal)> end,
                          std::function<bool()> refuseSuspension = {});
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

    // The ending signal that came first, 0 before: set inside the handler, so that a write that
    // failed with it (SIGXFSZ) knows at once, before the event loop reads the pipe.
    static int Caught();

private:
    void Suspend();

    std::function<void(int signal)> m_end;
    std::function<bool()> m_refuseSuspension;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_ended = false;
};
