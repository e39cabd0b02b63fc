#pragma once
#include "engine/EngineHost.h"
#include "engine/Procedure.h"
#include "engine/ProcedureRules.h"
#include "engine/SilenceWatch.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class InstrumentEngine;
struct SessionState;

// Where a step of a procedure stands.
enum class StepState {
    Waiting,     // not reached yet
    Asking,      // its prompt awaits the operator
    Setting,     // its voltage and measure time are being sent
    Testing,     // its run is under way
    Discharging, // its run is over on the instrument, which discharges the object
    Done,        // it ran as asked
    EndedEarly,  // it ended before its time, or at a breakdown
    NotRun,      // the procedure ended before it
};

// Why a procedure ended; None while it runs.
enum class ProcedureEnd {
    None,
    Completed,        // every step ran
    EndedEarly,       // a step ended before its time: the instrument stopped it
    Breakdown,        // a reading fell below a tenth of the one before
    BelowLowerLimit,  // a reading below the lower limit kept the next, higher voltage from running
    Aborted,          // the operator (or the program's ending) stopped it
    ConnectionEnded,  // the connection ended under it
    NotStopped,       // a step's start was refused: the instrument was not read in the stop
                      // state (a test under way, no answer); SessionState::m_start says which
    InstrumentSilent, // the instrument stopped answering, or never confirmed a stop of the
                      // program's: it may be testing still
    VoltageNotHeld,   // a step's monitored voltage was off its voltage, or none was monitored
    TooFewReadings,   // a step gave fewer than two readings: a breakdown could not be ruled out
    LimitNotJudged,   // a step's last record held no reading to judge the lower limit by, so the
                      // next, higher voltage did not run
    NoMeasureTime,    // refused before anything was sent: a step without a duration, and the
                      // instrument's measure time read 0 (or not read), so nothing would end it,
                      // or too short for two readings at the step's interval
};

struct StepOutcome {
    StepState state = StepState::Waiting;
    std::optional<std::size_t> runIndex; // its run in RunRecorder::Runs()
    std::optional<StepEnding> ending;    // once its run is over
};

// Runs a procedure's steps on an engine. Each step is one run started and polled as the window
// starts one, after the step's voltage and measure time were sent with the window's own commands
// (so the instrument ends the step by itself even if the program is gone). A step whose monitored
// voltage is off its own past the time it must have come is stopped, and the procedure with it. A
// prompt is put to the operator only once the instrument was read in the stop state, and no step
// starts while it is unanswered; a step that ends early or breaks down ends the procedure; a
// reading below the lower limit never leads to a higher voltage. At the end the voltage and measure
// time are sent back as they were found. The front end calls Tick() after every receive tick and
// OnEngineEvent() with every event of the engine.
class ProcedureRunner {
public:
    // What the front end is told: before a step's run starts (its records are about to begin),
    // and after any change of what Steps(), Asking() or End() say.
    struct Hooks {
        std::function<void(std::size_t step)> beforeRun;
        std::function<void()> changed;
    };

    // Every step must have its voltage (the front end asks for those the file leaves open).
    ProcedureRunner(Procedure procedure, InstrumentEngine& engine, SessionState& state,
                    Hooks hooks = {});

    void Begin();
    void Tick();
    void OnEngineEvent(EngineEvent event);
    // The operator's answer to the prompt: go on with the step, or abort the procedure.
    void Answer(bool goOn);
    // Stops the step under way at once (the stop command, for good) and ends the procedure.
    void Abort();
    // The program ends, and stops any run itself: nothing more is sent for the procedure.
    void Abandon();
    // After an ending the front end stopped itself (a signal, failed output, a lost line once
    // it is back): the voltage and measure time found go back as at every other end; Over()
    // once they are sent.
    void SendBackFound();
    // Over, and the instrument holds the voltage and measure time found before the first step
    // as far as the program knows: what it sent went out on an open line.
    bool FoundSettingsBack() const;
    // A step's voltage or measure time was sent.
    bool SettingsSent() const { return m_settingsSent; }
    const std::string& FoundVoltage() const { return m_foundVoltage; }
    const std::string& FoundMeasureTime() const { return m_foundMeasureTime; }
    // While held (a question of the front end is up) no next step starts and no prompt is put;
    // the step under way runs on and is stopped at its end as ever.
    void Hold(bool held) { m_held = held; }

    const Procedure& Steps() const { return m_procedure; }
    const std::vector<StepOutcome>& Outcomes() const { return m_outcomes; }
    // The step under way or asking; nothing before Begin and once over.
    std::optional<std::size_t> Current() const;
    bool Asking() const { return m_phase == Phase::Asking; }
    ProcedureEnd End() const { return m_end; }
    // Over: ended, and the settings it found sent back.
    bool Over() const { return m_phase == Phase::Over; }

    // Whether every step has its voltage.
    static bool VoltagesGiven(const Procedure& procedure);

private:
    enum class Phase {
        Idle,         // before Begin
        Checking,     // the state is read before anything is sent for the first step
        AwaitingStop, // the stop state is asked for before the step's prompt or settings
        Asking,
        Setting,
        Starting, // the step's start waits for the state read before it
        Testing,
        Stopping, // a stop for good under way before the procedure ends
        Restoring,
        Over,
    };

    void EnterStep(std::size_t index);
    void AfterStop();
    void StartStep();
    void WatchRun();
    // The step's test is over: the stop state that lets the next step go on is asked for more
    // often.
    void AwaitStepEnd();
    void StepRunEnded();
    void StartChecked();
    // The state read before the first step: only the stop state lets the procedure begin.
    void FirstStateChecked();
    void Finish(ProcedureEnd end);
    void QueueFoundSettings();
    // The instrument sent nothing for too long while it was asked: stopped for good.
    void Silenced();
    void MarkNotRun();
    // The step's planned length: its duration, or the measure time found on the instrument;
    // nothing when that is 0 or not known.
    std::optional<double> PlannedSeconds(const ProcedureStep& step) const;
    void SetStepState(StepState state);
    void Changed();

    Procedure m_procedure;
    InstrumentEngine& m_engine;
    SessionState& m_state;
    Hooks m_hooks;
    std::vector<StepOutcome> m_outcomes;
    std::size_t m_step = 0;
    Phase m_phase = Phase::Idle;
    ProcedureEnd m_end = ProcedureEnd::None;
    // The voltage and measure time found before the first step, sent back at the end.
    std::string m_foundVoltage, m_foundMeasureTime;
    // The instrument was read in the stop state since the last run began.
    bool m_stopRead = false;
    int m_ticksAwaiting = 0;
    // The program stopped the step under way (its duration reached, a breakdown or Abort).
    bool m_stoppedByProgram = false;
    bool m_breakdown = false;
    bool m_voltageOff = false;
    // The records of the run taken while the instrument tested: the step's facts.
    std::size_t m_readingsSeen = 0;
    std::optional<double> m_lastReading;
    int m_testedTicks = 0;
    SilenceWatch m_silence;
    bool m_settingsSent = false;
    bool m_held = false;
};
