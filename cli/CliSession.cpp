#include "cli/CliSession.h"

#include "engine/Clock.h"
#include "engine/SendKinds.h"

#include <QEventLoop>

#include <utility>

namespace {

// After the last read-back query, how long its reply is waited for at most.
constexpr int kLastReplyTicks = 10;
// How long the instrument is given to say whether it is testing.
constexpr int kStateReplyMs = 2000;
// The engine ends a stop within 2 s of ticks; this only guards against ticks that stopped.
constexpr int kStopWaitMs = 10000;

} // namespace

CliSession::CliSession(const std::string& port, const std::string& rate) {
    m_state.m_strPort = port;
    m_state.m_strRate = rate;
    // Nothing is watched for unless a command asks: a lost line ends the command.
    m_state.m_bReconnect = false;
    for (std::size_t id = 0; id < m_timers.size(); ++id) {
        // The ticks pace the line as the window's do.
        m_timers[id].setTimerType(Qt::PreciseTimer);
        connect(&m_timers[id], &QTimer::timeout, this, [this, id] {
            m_engine.OnTimer(static_cast<int>(id));
            if (id == InstrumentEngine::kReceiveTimer && m_eachTick && !m_dropped)
                m_eachTick();
            Check();
        });
    }
}

CliSession::~CliSession() {
    m_engine.Shutdown();
}

bool CliSession::Open() {
    m_dropped.reset();
    m_identified = false;
    if (!m_engine.OpenConnection())
        return false;
    // The first tick at once, and the others from it: a script waits 100 ms less for the
    // identity query, and every step of the dialogue after it keeps the window's pacing.
    m_engine.OnTimer(InstrumentEngine::kReceiveTimer);
    m_timers[InstrumentEngine::kReceiveTimer].start();
    return true;
}

CliSession::Outcome CliSession::AwaitReadBack() {
    int ticksSinceLast = 0;
    // A command's own action per tick waits while the line is read back.
    std::function<void()> commandsOwn = std::exchange(m_eachTick, [&] {
        if (m_state.m_nReadbackStep >= ReadbackStep::Over)
            ++ticksSinceLast;
    });
    const Outcome outcome = Await([&] {
        return ticksSinceLast > 0 && (m_state.m_bReplyDone || ticksSinceLast >= kLastReplyTicks);
    });
    m_eachTick = std::move(commandsOwn);
    return outcome;
}

CliSession::Outcome CliSession::Await(const std::function<bool()>& done, int limitMs) {
    return Loop(done, limitMs, true);
}

CliSession::Outcome CliSession::Loop(const std::function<bool()>& done, int limitMs,
                                     bool endsCount) {
    const auto ended = [&]() -> std::optional<Outcome> {
        if (!endsCount)
            return std::nullopt;
        if (m_dropped)
            return Outcome::Dropped;
        if (m_signal)
            return Outcome::Interrupted;
        if (m_outputFailed)
            return Outcome::OutputFailed;
        return std::nullopt;
    };
    if (const std::optional<Outcome> outcome = ended())
        return *outcome;
    if (done())
        return Outcome::Done;
    QEventLoop loop;
    QTimer limit;
    bool timedOut = false;
    if (limitMs >= 0) {
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        limit.start(limitMs);
    }
    const std::function<bool()> outerDone = std::exchange(m_done, done);
    QEventLoop* outerLoop = std::exchange(m_loop, &loop);
    const bool outerEndsCount = std::exchange(m_endsCount, endsCount);
    loop.exec();
    m_loop = outerLoop;
    m_done = outerDone;
    m_endsCount = outerEndsCount;
    if (const std::optional<Outcome> outcome = ended())
        return *outcome;
    return timedOut ? Outcome::TimedOut : Outcome::Done;
}

CliSession::Outcome CliSession::AwaitRegardless(const std::function<bool()>& done, int limitMs) {
    return Loop(done, limitMs, false);
}

bool CliSession::WatchingForLine() const {
    return m_dropped == Drop::LineLost && TimerRunning(InstrumentEngine::kReconnectTimer);
}

CliSession::Outcome CliSession::AwaitLineBack(int limitMs) {
    const std::optional<Drop> lost = std::exchange(m_dropped, std::nullopt);
    const Outcome outcome = Await([&] { return m_state.m_pCom->IsOpen(); }, limitMs);
    if (!m_dropped && !m_state.m_pCom->IsOpen())
        m_dropped = lost;
    return outcome;
}

CliSession::Outcome CliSession::AwaitIdentity() {
    m_identityOnly = true;
    const Outcome outcome = Await([this] { return m_identified; });
    m_identityOnly = false;
    return outcome;
}

CliSession::Outcome CliSession::AwaitState() {
    m_state.m_strState.clear();
    m_engine.AskState();
    return Await([this] { return !m_state.m_strState.empty(); }, kStateReplyMs);
}

const StopReport& CliSession::StopForGood() {
    // A stop already under way (the end of --duration) is waited for, not sent again.
    if (!m_state.m_stop.pending) {
        if (!m_state.m_pCom->IsOpen())
            m_engine.OpenForStop();
        m_engine.StopForGood();
    }
    Loop([this] { return !m_state.m_stop.pending; }, kStopWaitMs, false);
    return m_state.m_stop.report;
}

void CliSession::Check() {
    const bool ended = m_endsCount && (m_dropped || m_signal || m_outputFailed);
    if (m_loop && (ended || (m_done && m_done())))
        m_loop->quit();
}

void CliSession::Interrupt(int signal) {
    m_signal = signal;
    Check();
}

void CliSession::OutputFailed() {
    m_outputFailed = true;
    Check();
}

void CliSession::StartTimer(int id, int periodMs) {
    m_timers.at(static_cast<std::size_t>(id)).start(periodMs);
}

void CliSession::StopTimer(int id) {
    m_timers.at(static_cast<std::size_t>(id)).stop();
}

bool CliSession::TimerRunning(int id) const {
    return m_timers.at(static_cast<std::size_t>(id)).isActive();
}

void CliSession::OnEngineEvent(EngineEvent event) {
    if (event == EngineEvent::RestoreEnded)
        m_restoreOver = true;
    if (event == EngineEvent::Reconnected) {
        m_dropped.reset();
        m_identified = false;
    }
    if (event == EngineEvent::Identified) {
        m_identified = true;
        if (m_identityOnly)
            m_engine.EndReadBack();
    }
    if (m_observer)
        m_observer(event);
    Check();
}

void CliSession::OnDropped(Drop why) {
    m_dropped = why;
    Check();
}
