#include "engine/InstrumentEngine.h"

#include "engine/SendKinds.h"
#include "serial/PortList.h"

#include <algorithm>
#include <cstdint>

namespace {

// How often a lost line is looked for: a returning instrument is identified and read back
// within 3 s, the read-back itself taking 2.3 s.
constexpr int kReconnectPeriodMs = 200;

// What each way of ending a connection does besides stopping the ticks and closing the port.
struct DropRule {
    bool emptiesSettings; // the setting members are emptied and the state reads "Stop"
    bool endsRun;         // a run in progress ends as a state reply of 0 ends it
};

DropRule RuleFor(Drop why) {
    switch (why) {
    case Drop::Closed:
        // Closing leaves a run paused: the next open resumes its ticks.
        return {true, false};
    case Drop::Silent:
    case Drop::RefusedIdentity:
        return {false, false};
    case Drop::LineLost:
        return {false, true};
    }
    return {};
}

// The Rate text's leading digits as a rate; text that starts otherwise gives 0, which the port
// refuses, keeping its previous speed.
std::uint32_t LeadingRate(const std::string& text) {
    std::uint64_t rate = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        rate = std::min<std::uint64_t>(rate * 10 + static_cast<unsigned>(c - '0'), UINT32_MAX);
    }
    return static_cast<std::uint32_t>(rate);
}

} // namespace

InstrumentEngine::InstrumentEngine(SessionState& state, EngineHost& host)
    : m_state(state), m_host(host) {}

bool InstrumentEngine::OpenConnection() {
    const bool wasOpen = m_state.m_pCom->IsOpen();
    if (!m_state.m_pCom->Open(m_state.m_strPort, LeadingRate(m_state.m_strRate), 8, 0, 0, false))
        return false;
    if (!wasOpen) {
        // What a lost line is watched for. A bare pseudo-terminal is not: its number goes to the
        // next terminal opened, whoever's it is. The by-id name is taken now: an unplugged
        // adapter's is gone by the time it is missed.
        m_state.m_strLinePort =
            IsBarePseudoTerminal(m_state.m_strPort) ? std::string() : m_state.m_strPort;
        m_state.m_strLineById = ByIdLink(m_state.m_strPort);
    }
    m_state.m_bLineLost = false;
    m_host.StopTimer(kReconnectTimer);
    m_host.StartTimer(kReceiveTimer, kReceivePeriodMs);
    m_state.m_nReadbackStep = ReadbackStep::Opened;
    m_state.m_nRxBytes = 0;
    m_state.m_bReplyDone = 1;
    return true;
}

void InstrumentEngine::DropConnection(Drop why) {
    const DropRule rule = RuleFor(why);
    // Ticks stop first: the front end may run an event loop when told, and no tick may come
    // meanwhile.
    m_host.StopTimer(kReceiveTimer);
    m_host.StopTimer(kReconnectTimer);
    m_state.m_pCom->Close();
    // Settings meant for this connection are not sent on the next.
    m_state.m_settingQueue.clear();
    m_state.m_nReadbackStep = ReadbackStep::Opened;
    m_state.m_bLineLost = why == Drop::LineLost;
    if (rule.emptiesSettings) {
        SessionState& s = m_state;
        for (std::string* member :
             {&s.m_strAlarmMode,   &s.m_strDarPiIrt,  &s.m_strMeaMode,     &s.m_strDataOut,
              &s.m_strRange,       &s.m_strVoltage,   &s.m_strUpper,       &s.m_strDelayTime,
              &s.m_strMeasureTime, &s.m_strShortTime, &s.m_strAnalog,      &s.m_strExTest,
              &s.m_strInterLock,   &s.m_strKeyBeep,   &s.m_strKeyLock,     &s.m_strShort,
              &s.m_strSpeed,       &s.m_strSwMode,    &s.m_strInformation, &s.m_strLower,
              &s.m_strDouble})
            member->clear();
        SetState("Stop");
    }
    if (rule.endsRun && m_state.m_bMeasuring)
        EndRun(RunEnd::ConnectionEnded);
    // A start waiting for its state sends nothing now; a stop under way can learn nothing more.
    if (m_state.m_start.pending)
        EndStartCheck(StartVerdict::ConnectionEnded);
    FinishStop();
    m_host.OnEngineEvent(EngineEvent::PortFreed);
    if (m_state.m_bLineLost && m_state.m_bReconnect)
        WatchForLostLine(true);
    m_host.ShowMembers();
    m_host.OnDropped(why);
}

void InstrumentEngine::ReconnectTick() {
    const std::string picked = m_state.m_strPort;
    // The same path, or the adapter's by-id name when it came back under another number.
    for (const std::string& name : {m_state.m_strLinePort, m_state.m_strLineById}) {
        if (name.empty())
            continue;
        m_state.m_strPort = name;
        if (OpenConnection()) {
            m_state.m_strInformation.clear();
            m_host.OnEngineEvent(EngineEvent::Reconnected);
            m_host.ShowMembers();
            return;
        }
    }
    m_state.m_strPort = picked;
}

void InstrumentEngine::SetReconnect(bool on) {
    m_state.m_bReconnect = on;
    if (!m_state.m_bLineLost)
        return;
    WatchForLostLine(on);
    m_host.ShowMembers();
}

void InstrumentEngine::WatchForLostLine(bool watch) {
    if (watch && (!m_state.m_strLinePort.empty() || !m_state.m_strLineById.empty())) {
        m_host.OnEngineEvent(EngineEvent::WaitingForLine);
        m_host.StartTimer(kReconnectTimer, kReconnectPeriodMs);
    } else if (!watch && m_host.TimerRunning(kReconnectTimer)) {
        m_state.m_strInformation.clear();
        m_host.StopTimer(kReconnectTimer);
    }
}

void InstrumentEngine::Shutdown() {
    m_host.StopTimer(kReceiveTimer);
    m_host.StopTimer(kReconnectTimer);
    // Closing removes the lock file and clears exclusive use, so the next program can open the
    // line; every write has already waited for its bytes, so nothing is left to go out.
    m_state.m_pCom->Close();
}
