#include "engine/InstrumentEngine.h"

#include "engine/SendKinds.h"

namespace {

// A stop for good is watched for at most this many receive ticks (2 s); half way, with no sign
// yet that the instrument took it, the command goes once more.
constexpr int kStopLimitTicks = 20;
constexpr int kStopRetryTicks = kStopLimitTicks / 2;
// Without a run being polled, the state is asked this often while the stop state is awaited.
constexpr int kStopAskTicks = 5;
// A stop command is a few bytes: at 9600 bit/s they leave the queue in about 10 ms.
constexpr int kStopDrainMs = 500;

} // namespace

void InstrumentEngine::StopForGood() {
    if (m_state.m_start.pending)
        EndStartCheck(StartVerdict::Cancelled);
    m_state.m_stop = StopWatch{};
    m_state.m_stop.asked = true;
    m_state.m_stop.pending = true;
    if (!m_state.m_pCom->IsOpen()) {
        FinishStop();
        return;
    }
    SendStop();
}

void InstrumentEngine::SendStop() {
    StopReport& report = m_state.m_stop.report;
    ++report.attempts;
    // The same bytes as the STOP button's.
    std::string stop = ":STOP\r\n";
    report.written = SendCommand(stop, SendKind::Cycle);
    report.drained = report.written && m_state.m_pCom->Drain(kStopDrainMs);
    AskState();
}

void InstrumentEngine::StopStep() {
    StopWatch& stop = m_state.m_stop;
    ++stop.ticks;
    if (stop.report.state == StopState::Stopped || stop.ticks >= kStopLimitTicks) {
        FinishStop();
        return;
    }
    if (stop.ticks == kStopRetryTicks && stop.report.state == StopState::Unknown) {
        SendStop();
        return;
    }
    // During a run the cycle asks the state every second.
    if (!m_state.m_bMeasuring && stop.ticks % kStopAskTicks == 0 && m_state.m_bReplyDone)
        AskState();
}

void InstrumentEngine::FinishStop() {
    StopWatch& stop = m_state.m_stop;
    if (!stop.pending)
        return;
    stop.pending = false;
    // Nothing more is polled for the run: its records end here. The state shown stays what the
    // instrument said last, unless that was the stop state.
    if (m_state.m_bMeasuring)
        CloseRun(RunEnd::StoppedForGood);
    m_host.OnEngineEvent(EngineEvent::StopEnded);
    m_host.ShowMembers();
}

bool InstrumentEngine::OpenForStop() {
    if (!OpenConnection())
        return false;
    EndReadBack();
    return true;
}

void InstrumentEngine::EndReadBack() {
    m_state.m_nReadbackStep = ReadbackStep::Over;
}
