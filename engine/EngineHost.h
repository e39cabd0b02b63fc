#pragma once

// What the engine reports to the front end that runs it. It never chooses words: each front end
// says in its own way what an event means, and shows the session's members as it likes.
enum class EngineEvent {
    Identified,        // the identity reply named the right maker: the connection stands
    ReplyLineFed,      // a reply's LF came: the Test panel text is whole up to here
    RunControlsLocked, // a run began: what would disturb it is off limits until it ends
    RunControlsFreed,  // the run ended
    RunEnded,          // after RunControlsFreed: SessionState::m_runEnd says why it ended
    StateChanged,      // m_strState changed (Test, Discharge, Error, Stop)
    StopStateRead,     // a state reply said the instrument is stopped (not only a change)
    RunRecording,      // the new run's records are being kept (RunRecorder::Begin is done)
    PortFreed,         // the connection ended: a port and rate may be chosen again
    WaitingForLine,    // a lost line is being watched for
    Reconnected,       // the lost line is open again, under the name now in m_strPort
    RestoreEnded,      // the restore chain has sent its last command
    StopEnded,         // a stop asked for good is over: SessionState::m_stop says how it went
    StartChecked,      // the state read before a start is judged: SessionState::m_start.verdict
                       // says whether the run began (Stopped) or why nothing was sent
};

// Why a run ended.
enum class RunEnd {
    StopState,       // the instrument reported the stop state (its own timer, STOP, a limit)
    StoppedForGood,  // a stop for good closed it; SessionState::m_stop says how far it got
    ConnectionEnded, // the connection ended under it (closed, silent, refused, line lost)
};

// The ways a connection ends; the engine's DropConnection says what each does.
enum class Drop {
    Closed,          // the front end closed it
    Silent,          // the start-up watchdog found too few bytes
    RefusedIdentity, // the identity reply named another maker
    LineLost,        // the far end went away (unplugged, hung up)
};

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Timers by id, with their period; each tick comes back as InstrumentEngine::OnTimer(id).
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool TimerRunning(int id) const = 0;

    // Takes what the operator has entered into the session's members (a window's boxes).
    virtual void CollectEntries() {}
    // Shows the session's members (a window's boxes).
    virtual void ShowMembers() {}

    virtual void OnEngineEvent(EngineEvent event) = 0;
    // The connection ended; the members are already shown. The port is closed.
    virtual void OnDropped(Drop why) = 0;
};
