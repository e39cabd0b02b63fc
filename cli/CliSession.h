#pragma once
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

// The instrument engine run without a window: its timers are the event loop's, nothing is shown,
// and what it reports is kept for the command that runs it. One session serves one port.
class CliSession : public QObject, private EngineHost {
    Q_OBJECT
public:
    CliSession(const std::string& port, const std::string& rate);
    ~CliSession() override;

    SessionState& State() { return m_state; }
    InstrumentEngine& Engine() { return m_engine; }

    // Why a wait ended: its work done, the connection dropped, an ending signal, the command's
    // output that can no longer be written, or its time up.
    enum class Outcome { Done, Dropped, Interrupted, OutputFailed, TimedOut };

    // Opens the port; false when it is missing or busy.
    bool Open();
    // Runs the event loop until the read-back after opening is over; Dropped when the line was
    // silent, the identity refused or the line lost meanwhile.
    Outcome AwaitReadBack();
    // Runs the event loop until `done` holds after a tick or an event, the connection drops, an
    // ending signal comes, or `limitMs` passes (none when negative).
    Outcome Await(const std::function<bool()>& done, int limitMs = -1);
    // After a lost line: true when the engine watches for it to come back (a bare
    // pseudo-terminal is not watched for).
    bool WatchingForLine() const;
    // Runs the event loop until the lost line is open again (Done), `limitMs` passes, or an
    // ending signal comes.
    Outcome AwaitLineBack(int limitMs);
    // Runs the event loop until the identity is judged: Done once accepted, Dropped when the
    // line was silent or the identity refused. No setting is asked for after it.
    Outcome AwaitIdentity();
    // Asks the instrument whether it is testing and waits up to 2 s for the state it names,
    // which m_strState then holds ("Test", "Stop", "Discharge", "Error").
    Outcome AwaitState();
    // Runs the event loop until `done` holds or `limitMs` passes, whatever else comes meanwhile
    // (a signal, a drop, failed output): for what the program still does on its way out.
    Outcome AwaitRegardless(const std::function<bool()>& done, int limitMs);
    // Stops the run for good (InstrumentEngine::StopForGood) on the line as it stands, opening
    // it again only to stop when the engine closed it, and waits until the stop is over,
    // whatever else comes meanwhile. What it achieved.
    const StopReport& StopForGood();

    // Called after every receive tick, for a command's own pacing.
    void OnEachTick(std::function<void()> action) { m_eachTick = std::move(action); }
    // How the connection ended, once it has.
    std::optional<Drop> Dropped() const { return m_dropped; }
    bool RestoreOver() const { return m_restoreOver; }
    // An ending signal came (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ): its number; 0 before.
    int Signal() const { return m_signal; }
    void Interrupt(int signal);
    // The command's output can no longer be written: every wait ends, as on a signal.
    void OutputFailed();
    // Told of every event of the engine, for a command's own use.
    void SetOnEvent(std::function<void(EngineEvent)> observer) { m_observer = std::move(observer); }

private:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    bool TimerRunning(int id) const override;
    void OnEngineEvent(EngineEvent event) override;
    void OnDropped(Drop why) override;
    Outcome Loop(const std::function<bool()>& done, int limitMs, bool endsCount);
    void Check();

    SessionState m_state;
    InstrumentEngine m_engine{m_state, *this};
    std::array<QTimer, 4> m_timers;
    std::function<void()> m_eachTick;
    std::function<bool()> m_done;
    std::function<void(EngineEvent)> m_observer;
    std::optional<Drop> m_dropped;
    bool m_restoreOver = false;
    bool m_identified = false;
    // The read-back ends at the identity, before the next query can go out on the same tick.
    bool m_identityOnly = false;
    int m_signal = 0;
    bool m_outputFailed = false;
    // Whether the wait under way ends on a drop, a signal or failed output.
    bool m_endsCount = true;
    class QEventLoop* m_loop = nullptr;
};
