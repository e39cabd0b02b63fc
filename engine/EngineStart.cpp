#include "engine/InstrumentEngine.h"

#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"

namespace {

// The state reply is waited for at most this many receive ticks (2 s), as a stop's is.
constexpr int kStartCheckTicks = 20;
// A state reply at 9600 bit/s is in within this time of its query from an instrument that
// answers at once; if not, the tick a period later looks again.
constexpr int kStartReplyLookMs = 20;

const char* StateShown(StartVerdict verdict) {
    switch (verdict) {
    case StartVerdict::Stopped:
        return "Stop";
    case StartVerdict::Testing:
        return "Test";
    case StartVerdict::Discharging:
        return "Discharge";
    case StartVerdict::InError:
        return "Error";
    default:
        return nullptr;
    }
}

} // namespace

void InstrumentEngine::StartRun(const std::optional<RunParameters>& parameters) {
    if (m_state.m_bMeasuring || m_state.m_start.pending)
        return;
    // The boxes are read when the operator presses START, outside any tick.
    if (!parameters)
        m_host.CollectEntries();
    BeginStartCheck(parameters, true);
}

void InstrumentEngine::CheckStopped() {
    if (m_state.m_bMeasuring || m_state.m_start.pending)
        return;
    BeginStartCheck(std::nullopt, false);
}

void InstrumentEngine::BeginStartCheck(const std::optional<RunParameters>& parameters,
                                       bool thenStart) {
    m_state.m_start = StartCheck{.pending = true,
                                 .ticks = 0,
                                 .parameters = parameters,
                                 .thenStart = thenStart,
                                 .verdict = {}};
    if (!m_state.m_pCom->IsOpen()) {
        EndStartCheck(StartVerdict::ConnectionEnded);
        return;
    }
    AskState();
}

void InstrumentEngine::CancelStart() {
    if (m_state.m_start.pending)
        EndStartCheck(StartVerdict::Cancelled);
}

void InstrumentEngine::LookForStartReplySoon() {
    if (!m_state.m_start.pending || m_state.m_bMeasuring || !m_state.m_pCom->IsOpen())
        return;
    m_state.m_bTickBroughtForward = true;
    m_host.StartTimer(kReceiveTimer, kStartReplyLookMs);
}

void InstrumentEngine::JudgeStartReply() {
    std::optional<StartVerdict>& verdict = m_state.m_start.verdict;
    // A second line before the start could go: which of them answered is not known.
    if (verdict) {
        if (*verdict == StartVerdict::Stopped)
            verdict = StartVerdict::Unreadable;
        return;
    }
    // A command typed meanwhile expects a reply of its own: this line cannot be judged.
    verdict = LongFormKind(m_state.m_nExpect) == ReplyKind::State
                  ? StartVerdictOf(m_state.m_rxLine, m_state.m_nRxLen)
                  : StartVerdict::Unreadable;
    if (const char* shown = StateShown(*verdict))
        SetState(shown);
}

void InstrumentEngine::StartCheckStep() {
    const StartCheck& start = m_state.m_start;
    if (start.verdict)
        EndStartCheck(*start.verdict);
    // A tick brought forward is not one of the 2 s waited.
    else if (!m_state.m_bTickBroughtForward && ++m_state.m_start.ticks >= kStartCheckTicks)
        EndStartCheck(StartVerdict::NoReply);
}

void InstrumentEngine::EndStartCheck(StartVerdict verdict) {
    m_state.m_start.pending = false;
    m_state.m_start.verdict = verdict;
    if (verdict == StartVerdict::Stopped && m_state.m_start.thenStart)
        BeginRun();
    m_host.OnEngineEvent(EngineEvent::StartChecked);
    m_host.ShowMembers();
}

void InstrumentEngine::BeginRun() {
    std::string start = ":START\r\n";
    SendCommand(start, SendKind::Cycle);
    m_state.m_bReplyDone = 1;
    m_state.m_stop = {};
    if (const std::optional<RunParameters>& parameters = m_state.m_start.parameters) {
        m_state.m_nInterval = parameters->interval;
        m_state.m_bIntervalEnable = parameters->polled ? 1 : 0;
    }
    m_state.m_nTicks = 0;
    m_state.m_nRecordCount = 0;
    m_state.m_strVMonitor = "----";
    SetState("Stop");
    m_state.m_bMeasuring = 1;
    m_host.OnEngineEvent(EngineEvent::RunControlsLocked);
    m_host.ShowMembers();
    RecordRunStart();
}
