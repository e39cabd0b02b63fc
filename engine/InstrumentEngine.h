#pragma once
#include "engine/BackupFile.h"
#include "engine/EngineHost.h"
#include "engine/SessionState.h"
#include "engine/StartCheck.h"

#include <optional>
#include <string>

// The dialogue with the instrument: the connection (open, watchdog, identity, read-back, line
// loss, reconnecting), the command sender, reply assembly and interpretation, the measurement
// cycle and its records, and the restore chain. It works on a SessionState that its front end
// owns, is driven by that front end's timer ticks and operator actions, and reports through an
// EngineHost. Everything runs on one thread; ticks are plain calls, so tests deliver them.
class InstrumentEngine {
public:
    // Replies, read-back and the run (timer 1); the restore chain (2); watching for a lost line
    // (3).
    static constexpr int kReceiveTimer = 1;
    static constexpr int kRestoreTimer = 2;
    static constexpr int kReconnectTimer = 3;
    static constexpr int kReceivePeriodMs = 100;
    static constexpr int kRestorePeriodMs = 300;

    InstrumentEngine(SessionState& state, EngineHost& host);
    InstrumentEngine(const InstrumentEngine&) = delete;
    InstrumentEngine& operator=(const InstrumentEngine&) = delete;

    // ---- Operator actions
    // Opens m_strPort at m_strRate and starts the ticks; false when the port cannot be opened.
    bool OpenConnection();
    // The one way a connection ends, whatever ends it.
    void DropConnection(Drop why);
    // Sends a command typed by the operator (upper-cased in place) and expects its reply.
    void SendTyped(std::string& command);
    // Starts a run with the front end's entries (the window's boxes, CollectEntries, taken
    // now), or with the parameters given, which are then shown. The state is asked first, and
    // the start command goes on the receive tick that reads the stop state; any other reply,
    // none within 2 s, a lost line or a stop asked for meanwhile, and nothing is sent.
    // StartChecked says which (m_start.verdict). Nothing while a run or a check is under way.
    void StartRun(const std::optional<RunParameters>& parameters = std::nullopt);
    // Gives up a start waiting for its state: nothing is sent for it, and StartChecked says
    // Cancelled. Nothing when no start waits.
    void CancelStart();
    // For a front end that goes on as soon as the run has begun (a procedure's next step): the
    // start's state reply is looked for on a receive tick brought forward to a few
    // milliseconds from now, and the ticks go on a period apart from that one. Nothing unless
    // a start waits for its state.
    void LookForStartReplySoon();
    // Reads the state as StartRun() does, and starts nothing: for a front end that sends
    // settings before a run, so that none goes to an instrument that is testing. StartChecked
    // says what it read.
    void CheckStopped();
    // The STOP button: the stop command and a state query, nothing more (a start waiting for
    // its state is given up).
    void StopRun();
    // Stops the run for good, as every ending of a front end does: the stop command, seen
    // written and drained, then the state replies watched for at most 2 s until the instrument
    // says it has stopped; half way, with no sign yet that it took the stop, the command goes
    // once more. StopEnded comes at the end whatever happened, and m_stop says what did. The
    // run's records end then too, however far the instrument got. Needs the receive ticks:
    // with the port closed it ends at once, unconfirmed.
    void StopForGood();
    // Opens the port only to stop what may run on it: no identity, no read-back, no watchdog.
    bool OpenForStop();
    // Asks no more settings once the identity is in: for a front end that only checks or stops.
    void EndReadBack();
    // Reads every setting back again as after OPEN, one per receive tick, the identity left as
    // judged: for a front end whose boxes must show what the instrument holds now.
    void ReadBackSettings();
    // Asks the instrument whether it is testing; the reply sets m_strState as during a run.
    void AskState();
    // Takes up the run that a lost line ended, once the line is back and the instrument reports
    // it is still testing; nothing is sent for it. The ticks go on from the run's START, and the
    // results due while the line was away are kept as lost records. False when no run can be
    // taken up.
    bool ResumeRun();
    // Sends the settings back one command per restore tick, from the first.
    void StartRestore(const BackupSettings& settings);
    // Sends a setting's command on a receive tick of its own after those queued before, as an
    // operator picks settings one after another, and keeps `value` in the member that the
    // backup file keeps under the command's keyword (its box shows it).
    void QueueSetting(std::string command, std::string value);
    bool SettingsQueued() const { return !m_state.m_settingQueue.empty(); }
    // Whether settings are still to go out: queued ones, or the restore chain's.
    bool SendingSettings() const;
    // Sends every queued setting now, one after another.
    void SendQueuedSettings();
    // The run's test is over (the instrument discharges, or its timer has run out) and a front
    // end waits for the stop state to go on: until the run ends, the cycle asks the state on
    // each receive tick it leaves free, once the last query's reply is in, and never on the
    // tick before a result is asked (a late reply would be taken for the result). The run's
    // own queries go on as ever.
    void AwaitRunEnd();
    // The settings as a backup file keeps them.
    BackupSettings CurrentSettings() const;
    void SetReconnect(bool on);
    // Gives the line back at once (the process is ending): ticks stop, the port closes.
    void Shutdown();

    // ---- The one sending operation: upper-cases, adds CR LF when missing, writes, and echoes
    // the operator's commands into the log.
    // True when the command went out whole.
    bool SendCommand(std::string& command, int kind);
    // Adds one line (CR LF added) to the Test panel's text.
    void AppendTestLine(const std::string& line);

    // ---- Timer ticks and their parts, named for the tests that drive them
    void OnTimer(int id);
    void ReceiveTick();
    void RestoreTick();
    void ReconnectTick();
    // Bytes read from the line: counted and, for the operator's commands, logged; then taken in
    // by line assembly and interpretation.
    void LogReceived(const char* bytes, int count);
    void TakeIn(const char* bytes, int count);
    void ParseReply();
    void CycleStep();
    void QuerySettingsStep(int step);
    void RestoreSettingsStep(int step);

private:
    // The start waiting for its state: the reply line taken in, its verdict acted on (once the
    // tick's own polls are done, so that the run's ticks count from the start command), or
    // given up.
    // The state is asked before a start (thenStart) or before settings; StartChecked ends it.
    void BeginStartCheck(const std::optional<RunParameters>& parameters, bool thenStart);
    void JudgeStartReply();
    void StartCheckStep();
    void EndStartCheck(StartVerdict verdict);
    // The start command and the run's beginning, once the stop state was read.
    void BeginRun();
    // The end of a measurement run: a state reply of 0, or the connection gone.
    void EndRun(RunEnd why);
    // What ends a run besides the state shown: no more polls, its records closed.
    void CloseRun(RunEnd why);
    // The state shown, and StateChanged when it changes.
    void SetState(const char* state);
    // The next queued setting, if any.
    void SendQueuedSetting();
    // One try of a stop for good, and its watch on each receive tick.
    void SendStop();
    void StopStep();
    void FinishStop();
    // The identity reply: shown, and while the connection is checked, accepted or refused.
    void CheckIdentity(const std::string& identity);
    // Starts or stops looking for the lost line.
    void WatchForLostLine(bool watch);
    void RecordRunStart();

    SessionState& m_state;
    EngineHost& m_host;
};
