#include "engine/ProcedureRunner.h"

#include "engine/Format.h"
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"
#include "engine/SettingCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTicksPerSecond = 10;
// A step is stopped by the program when it runs this much longer than the instrument's delay
// and measure time (its timer was refused, say): it has run its time by then.
constexpr int kTimerGraceSeconds = 5;
// While the stop state is awaited, the state is asked this often.
constexpr int kStateAskTicks = 10;

std::string VoltageCommand(int volts) {
    return ChoiceCommand(*FindChoice("voltage"), std::to_string(volts));
}

// A setting's value as read back, in seconds; nothing when not read or not a number.
std::optional<double> SecondsOf(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0))
        return std::nullopt;
    return seconds;
}

// Whether the instrument's own timer has ended the run's test by now: its delay and measure
// time have passed since START. False while the instrument holds no measure time, or one that
// cannot be read.
bool TimerRunOut(const SessionState& state) {
    const std::optional<double> measure = SecondsOf(state.m_strMeasureTime);
    if (!measure || *measure <= 0)
        return false;
    const double delay = SecondsOf(state.m_strDelayTime).value_or(0);
    return state.m_nTicks >= (*measure + delay) * kTicksPerSecond;
}

// How the procedure ends when it ends at a step that ended so.
ProcedureEnd EndOf(StepEnding ending) {
    switch (ending) {
    case StepEnding::Completed:
        return ProcedureEnd::Completed;
    case StepEnding::EndedEarly:
        return ProcedureEnd::EndedEarly;
    case StepEnding::Breakdown:
        return ProcedureEnd::Breakdown;
    case StepEnding::BelowLowerLimit:
        return ProcedureEnd::BelowLowerLimit;
    case StepEnding::VoltageNotHeld:
        return ProcedureEnd::VoltageNotHeld;
    case StepEnding::TooFewReadings:
        return ProcedureEnd::TooFewReadings;
    case StepEnding::LimitNotJudged:
        return ProcedureEnd::LimitNotJudged;
    }
    return ProcedureEnd::Completed;
}

} // namespace

ProcedureRunner::ProcedureRunner(Procedure procedure, InstrumentEngine& engine, SessionState& state,
                                 Hooks hooks)
    : m_procedure(std::move(procedure)), m_engine(engine), m_state(state),
      m_hooks(std::move(hooks)), m_outcomes(m_procedure.steps.size()) {}

bool ProcedureRunner::VoltagesGiven(const Procedure& procedure) {
    return std::ranges::all_of(procedure.steps,
                               [](const ProcedureStep& step) { return step.volts.has_value(); });
}

std::optional<std::size_t> ProcedureRunner::Current() const {
    if (m_phase == Phase::Idle || m_phase == Phase::Restoring || m_phase == Phase::Over)
        return std::nullopt;
    return m_step;
}

void ProcedureRunner::Begin() {
    if (m_phase != Phase::Idle)
        return;
    m_foundVoltage = m_state.m_strVoltage;
    m_foundMeasureTime = m_state.m_strMeasureTime;
    if (m_procedure.steps.empty()) {
        Finish(ProcedureEnd::Completed);
        return;
    }
    // A step without a duration runs the measure time found on the instrument: with none (0, or
    // not read back) the instrument would not end it by itself, and one too short for the
    // step's interval leaves too few readings; nothing is sent at all then.
    const auto untimed = std::ranges::find_if(m_procedure.steps, [&](const ProcedureStep& step) {
        const std::optional<double> planned = PlannedSeconds(step);
        return !planned || !ReadingsFit(*planned, step.interval);
    });
    if (untimed != m_procedure.steps.end()) {
        m_step = static_cast<std::size_t>(untimed - m_procedure.steps.begin());
        Finish(ProcedureEnd::NoMeasureTime);
        return;
    }
    // Nothing is sent for a procedure (not even its first step's voltage) to an instrument
    // that is testing: a test started at the front panel, or left going by a program gone.
    m_phase = Phase::Checking;
    SetStepState(StepState::Waiting);
    m_engine.CheckStopped();
}

void ProcedureRunner::FirstStateChecked() {
    if (*m_state.m_start.verdict == StartVerdict::Stopped) {
        m_stopRead = true;
        EnterStep(0);
        return;
    }
    StartChecked();
}

void ProcedureRunner::EnterStep(std::size_t index) {
    m_step = index;
    const ProcedureStep& step = m_procedure.steps[index];
    // A first step without a prompt starts as the window's START does; before any other, the
    // instrument must have been read in the stop state (the run before ended so, or it is
    // asked for now).
    if (m_held || ((index > 0 || !step.prompt.empty()) && !m_stopRead)) {
        m_phase = Phase::AwaitingStop;
        m_ticksAwaiting = 0;
        m_silence.Restart(m_state.m_nRxBytes);
        SetStepState(StepState::Waiting);
        if (m_state.m_bReplyDone)
            m_engine.AskState();
        return;
    }
    AfterStop();
}

void ProcedureRunner::AfterStop() {
    if (!m_procedure.steps[m_step].prompt.empty()) {
        m_phase = Phase::Asking;
        SetStepState(StepState::Asking);
        return;
    }
    StartStep();
}

void ProcedureRunner::StartStep() {
    const ProcedureStep& step = m_procedure.steps[m_step];
    m_phase = Phase::Setting;
    m_settingsSent = true;
    m_engine.QueueSetting(VoltageCommand(*step.volts), std::to_string(*step.volts));
    // Every step sets the instrument's timer, so that the instrument ends it by itself however
    // the program ends; a step without a duration sets the measure time found at the start (an
    // earlier step may have changed it).
    const double seconds = *PlannedSeconds(step);
    m_engine.QueueSetting(NumberCommand(*FindNumber("measure-time"), seconds),
                          Format("%.2f", seconds));
    SetStepState(StepState::Setting);
}

void ProcedureRunner::Tick() {
    switch (m_phase) {
    case Phase::AwaitingStop:
        // Held, the state is still asked (and a silent instrument noticed) but nothing follows.
        if (m_stopRead) {
            if (!m_held)
                AfterStop();
        } else if (m_silence.Silent(m_state.m_nRxBytes))
            Silenced();
        else if (++m_ticksAwaiting % kStateAskTicks == 0 && m_state.m_bReplyDone)
            m_engine.AskState();
        return;
    case Phase::Setting: {
        // Between steps, the step's settings go together once the stop state was read, its
        // start's state query right after them, and its reply is looked for a few
        // milliseconds later: the next step waits no tick it need not. The first step is paced
        // as kesto-cli run paces its run. Held, the settings go one a tick and the start waits.
        const bool betweenSteps = m_step > 0;
        if (betweenSteps && !m_held)
            m_engine.SendQueuedSettings();
        if (m_held || m_engine.SettingsQueued())
            return;
        if (m_hooks.beforeRun)
            m_hooks.beforeRun(m_step);
        m_stopRead = false;
        m_stoppedByProgram = false;
        m_breakdown = false;
        m_voltageOff = false;
        m_readingsSeen = 0;
        m_lastReading.reset();
        m_testedTicks = 0;
        // Every step's start reads the state first, the first step's as much as one after a
        // prompt: the front panel may have started a test while the operator was connecting.
        m_phase = Phase::Starting;
        m_engine.StartRun(RunParameters{m_procedure.steps[m_step].interval, true});
        if (betweenSteps)
            m_engine.LookForStartReplySoon();
        return;
    }
    case Phase::Testing:
        // The cycle asks the state every second while the run is polled.
        if (m_state.m_bMeasuring && !m_state.m_stop.pending && m_silence.Silent(m_state.m_nRxBytes))
            Silenced();
        else
            WatchRun();
        return;
    case Phase::Restoring:
        if (!m_engine.SettingsQueued()) {
            m_phase = Phase::Over;
            Changed();
        }
        return;
    default:
        return;
    }
}

void ProcedureRunner::WatchRun() {
    // Once the instrument discharges, its test is over: what follows is no fact of the step.
    if (!m_state.m_bMeasuring || m_state.m_stop.pending || m_state.m_strState == "Discharge")
        return;
    m_testedTicks = m_state.m_nTicks;
    if (TimerRunOut(m_state))
        AwaitStepEnd();
    const Run& run = m_state.m_pRuns->Runs()[*m_outcomes[m_step].runIndex];
    const int volts = *m_procedure.steps[m_step].volts;
    const std::optional<double> delay = SecondsOf(m_state.m_strDelayTime);
    // A new reading below a tenth of the one before: a breakdown, stopped at once; so is a
    // voltage off the step's (or none monitored) past the time it must have come.
    for (; m_readingsSeen < run.records.size(); ++m_readingsSeen) {
        const RunRecord record = run.records[m_readingsSeen];
        if (VoltageDue(record, delay) && VoltageOf(record, volts) != Judgement::Passed)
            m_voltageOff = true;
        if (!record.ohms)
            continue;
        if (m_lastReading && FellAsAtBreakdown(*m_lastReading, *record.ohms))
            m_breakdown = true;
        m_lastReading = record.ohms;
    }
    const double planned = *PlannedSeconds(m_procedure.steps[m_step]) + delay.value_or(0);
    const long long dueTicks = std::llround((planned + kTimerGraceSeconds) * kTicksPerSecond);
    // As the command line's --duration: the stop goes on the tick after the one that reaches the
    // end, once the result asked then is taken in.
    if (m_breakdown || m_voltageOff || m_state.m_nTicks > dueTicks) {
        m_stoppedByProgram = true;
        m_engine.StopForGood();
        AwaitStepEnd();
    }
}

void ProcedureRunner::AwaitStepEnd() {
    // Nothing waits for the last step's stop but the settings sent back: its run keeps the
    // pace of any run.
    if (m_step + 1 < m_procedure.steps.size())
        m_engine.AwaitRunEnd();
}

void ProcedureRunner::OnEngineEvent(EngineEvent event) {
    switch (event) {
    case EngineEvent::StopStateRead:
        m_stopRead = true;
        return;
    case EngineEvent::StateChanged:
        if (m_phase == Phase::Testing && m_state.m_strState == "Discharge") {
            SetStepState(StepState::Discharging);
            // The next step waits for the stop state: it is asked more often from now on.
            AwaitStepEnd();
        }
        return;
    case EngineEvent::RunEnded:
        if (m_phase == Phase::Testing)
            StepRunEnded();
        return;
    case EngineEvent::StartChecked:
        if (m_phase == Phase::Checking)
            FirstStateChecked();
        else if (m_phase == Phase::Starting)
            StartChecked();
        return;
    case EngineEvent::StopEnded:
        if (m_phase == Phase::Stopping)
            Finish(m_end);
        return;
    case EngineEvent::PortFreed:
        // Nothing more can be sent: the procedure is over as it stands.
        if (m_end == ProcedureEnd::None)
            m_end = ProcedureEnd::ConnectionEnded;
        Abandon();
        return;
    default:
        return;
    }
}

void ProcedureRunner::StepRunEnded() {
    const Run& run = m_state.m_pRuns->Runs()[*m_outcomes[m_step].runIndex];
    const ProcedureStep& step = m_procedure.steps[m_step];
    StepRun stepRun;
    stepRun.volts = *step.volts;
    stepRun.plannedSeconds = PlannedSeconds(step);
    stepRun.delaySeconds = SecondsOf(m_state.m_strDelayTime);
    stepRun.lowerLimitOhms = run.lowerOhms;
    stepRun.testedSeconds = m_testedTicks / static_cast<double>(kTicksPerSecond);
    stepRun.stoppedByProgram = m_stoppedByProgram;
    const std::size_t taken = std::min(m_readingsSeen, run.records.size());
    for (std::size_t n = 0; n < taken; ++n)
        stepRun.records.push_back(run.records[n]);
    const StepEnding ending = EndingOf(stepRun);
    StepOutcome& outcome = m_outcomes[m_step];
    outcome.ending = ending;
    const bool early = ending == StepEnding::EndedEarly || ending == StepEnding::Breakdown ||
                       ending == StepEnding::VoltageNotHeld;
    // A stop of the program's that the instrument never confirmed: it may be testing still.
    if (m_stoppedByProgram && m_state.m_stop.Unconfirmed() && m_end == ProcedureEnd::None)
        m_end = ProcedureEnd::InstrumentSilent;
    // Ended by the program (an abort, a silent instrument) or by the connection.
    if (m_end != ProcedureEnd::None || m_state.m_runEnd == RunEnd::ConnectionEnded) {
        SetStepState(StepState::EndedEarly);
        Finish(m_end != ProcedureEnd::None ? m_end : ProcedureEnd::ConnectionEnded);
        return;
    }
    SetStepState(early ? StepState::EndedEarly : StepState::Done);
    const std::size_t next = m_step + 1;
    // After the last step only an ending that ends the procedure is how it ended.
    if (next == m_procedure.steps.size()) {
        Finish(EndsTheProcedure(ending) ? EndOf(ending) : ProcedureEnd::Completed);
        return;
    }
    if (!MayGoOn(ending, step, m_procedure.steps[next])) {
        Finish(EndOf(ending));
        return;
    }
    EnterStep(next);
}

void ProcedureRunner::StartChecked() {
    switch (*m_state.m_start.verdict) {
    case StartVerdict::Stopped:
        m_phase = Phase::Testing;
        m_silence.Restart(m_state.m_nRxBytes);
        m_outcomes[m_step].runIndex = m_state.m_pRuns->Runs().size() - 1;
        SetStepState(StepState::Testing);
        return;
    case StartVerdict::ConnectionEnded:
        Finish(ProcedureEnd::ConnectionEnded);
        return;
    case StartVerdict::Cancelled:
        Finish(ProcedureEnd::Aborted);
        return;
    default:
        Finish(ProcedureEnd::NotStopped);
        return;
    }
}

void ProcedureRunner::Answer(bool goOn) {
    if (m_phase != Phase::Asking)
        return;
    if (goOn)
        StartStep();
    else
        Abort();
}

void ProcedureRunner::Abort() {
    if (m_phase == Phase::Over || m_phase == Phase::Restoring || m_phase == Phase::Stopping)
        return;
    if (m_end == ProcedureEnd::None)
        m_end = ProcedureEnd::Aborted;
    // A start waiting for its state is given up by the stop, which goes as on every ending.
    if (m_state.m_bMeasuring || m_state.m_stop.pending || m_state.m_start.pending) {
        m_stoppedByProgram = true;
        // The run's end (or the stop's) finishes the procedure.
        m_phase = m_state.m_bMeasuring ? Phase::Testing : Phase::Stopping;
        if (!m_state.m_stop.pending)
            m_engine.StopForGood();
        return;
    }
    Finish(ProcedureEnd::Aborted);
}

void ProcedureRunner::Abandon() {
    if (m_phase == Phase::Over)
        return;
    m_end = m_end == ProcedureEnd::None ? ProcedureEnd::Aborted : m_end;
    MarkNotRun();
    m_state.m_settingQueue.clear();
    m_phase = Phase::Over;
    // Nor does a step's start that waits for its state reply go out.
    m_engine.CancelStart();
    Changed();
}

void ProcedureRunner::Silenced() {
    m_end = ProcedureEnd::InstrumentSilent;
    m_stoppedByProgram = true;
    // A run under way ends with the stop (its end finishes the procedure); between steps the
    // stop goes all the same: whether the last one was taken was never heard.
    if (!m_state.m_bMeasuring)
        m_phase = Phase::Stopping;
    m_engine.StopForGood();
    Changed();
}

void ProcedureRunner::SendBackFound() {
    if (m_end == ProcedureEnd::None)
        m_end = ProcedureEnd::Aborted;
    MarkNotRun();
    QueueFoundSettings();
    m_phase = Phase::Restoring;
    Changed();
}

bool ProcedureRunner::FoundSettingsBack() const {
    return m_phase == Phase::Over && m_end != ProcedureEnd::InstrumentSilent &&
           m_state.m_pCom->IsOpen() && m_state.m_strVoltage == m_foundVoltage &&
           m_state.m_strMeasureTime == m_foundMeasureTime;
}

void ProcedureRunner::MarkNotRun() {
    for (StepOutcome& outcome : m_outcomes)
        if (outcome.state == StepState::Waiting || outcome.state == StepState::Asking ||
            outcome.state == StepState::Setting)
            outcome.state = StepState::NotRun;
}

void ProcedureRunner::Finish(ProcedureEnd end) {
    m_end = end;
    MarkNotRun();
    QueueFoundSettings();
    m_phase = Phase::Restoring;
    Changed();
}

void ProcedureRunner::QueueFoundSettings() {
    // What was queued for a step that will not run is not sent; what the procedure changed goes
    // back as it was found, unless nothing answers to take it.
    m_state.m_settingQueue.clear();
    if (m_state.m_pCom->IsOpen() && m_end != ProcedureEnd::InstrumentSilent) {
        if (!m_foundVoltage.empty() && m_state.m_strVoltage != m_foundVoltage)
            m_engine.QueueSetting(VoltageCommand(std::atoi(m_foundVoltage.c_str())),
                                  m_foundVoltage);
        if (!m_foundMeasureTime.empty() && m_state.m_strMeasureTime != m_foundMeasureTime)
            m_engine.QueueSetting(
                NumberCommand(*FindNumber("measure-time"), std::atof(m_foundMeasureTime.c_str())),
                m_foundMeasureTime);
    }
}

std::optional<double> ProcedureRunner::PlannedSeconds(const ProcedureStep& step) const {
    if (step.durationSeconds)
        return *step.durationSeconds;
    const std::optional<double> found = SecondsOf(m_foundMeasureTime);
    return found && *found > 0 ? found : std::nullopt;
}

void ProcedureRunner::SetStepState(StepState state) {
    m_outcomes[m_step].state = state;
    Changed();
}

void ProcedureRunner::Changed() {
    if (m_hooks.changed)
        m_hooks.changed();
}
