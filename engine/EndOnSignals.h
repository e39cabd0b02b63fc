#pragma once
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C in the terminal) into a call made from
// the event loop, where the program can give its resources back and end in order. A handler of
// its own writes one byte to a pipe, the only thing safe to do inside it; the event loop reads
// it. While the object lives, those signals no longer end the process at once.
class EndOnSignals : public QObject {
    Q_OBJECT
public:
    // `end` is given the number of the signal that came first.
    explicit EndOnSignals(std::function<void(int signal)> end);
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

private:
    std::function<void(int signal)> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
