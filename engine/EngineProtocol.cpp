/*
 * Runs the serial conversation with the instrument from a periodic receive tick. Each tick reads
 * the port, logs the bytes, builds reply lines from them and parses every finished line, then
 * sends what is due: a read-back query, a run's poll, a start or stop step, and one queued
 * setting. Replies carry no mark of their query, so the sender leaves the expected kind in
 * m_nExpect and ParseReply files the value by it. All of this state lives in SessionState, and the
 * host learns of changes through events and ShowMembers.
 */
#include "engine/InstrumentEngine.h"

#include "engine/Clock.h"
#include "engine/Format.h"
#include "engine/Identity.h"
#include "engine/ReplyKinds.h"
#include "engine/ReplyToken.h"
#include "engine/SendKinds.h"
#include "engine/StoredSettings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A longer burst is spread over several ticks, except once the line has gone, when ReceiveTick
// reads on until nothing is left.
constexpr int kMostBytesPerTick = 200;
// Run time is counted in ticks, so this and the 0.1 factors below hold only with a receive period
// of 100 ms.
constexpr int kTicksPerSecond = 10;

// Replies that carry the item word of a setting, by reply kind, and the member they fill.
const std::pair<int, std::string SessionState::*> kItemReplies[] = {
    {ReplyKind::Range, &SessionState::m_strRange},
    {ReplyKind::Speed, &SessionState::m_strSpeed},
    {ReplyKind::Mode, &SessionState::m_strMeaMode},
    {ReplyKind::Alarm, &SessionState::m_strAlarmMode},
    {ReplyKind::Short, &SessionState::m_strShort},
    {ReplyKind::Beeper, &SessionState::m_strKeyBeep},
    {ReplyKind::Analog, &SessionState::m_strAnalog},
    {ReplyKind::Switch, &SessionState::m_strSwMode},
    {ReplyKind::TestSignal, &SessionState::m_strExTest},
    {ReplyKind::InterLock, &SessionState::m_strInterLock},
    {ReplyKind::KeyLock, &SessionState::m_strKeyLock},
    {ReplyKind::Address, &SessionState::m_strDouble},
    {ReplyKind::Out, &SessionState::m_strDataOut},
    {ReplyKind::DarPiIrt, &SessionState::m_strDarPiIrt},
};

// An MΩ text of a limit box as ohms; nothing for an empty, zero or unreadable limit.
std::optional<double> LimitOhms(const std::string& megohms) {
    char* end = nullptr;
    const double value = std::strtod(megohms.c_str(), &end);
    // The negated test also turns away a NaN. Trailing text is tolerated: "5.00" and "5.00x" both
    // give 5000000 ohms.
    if (end == megohms.c_str() || !(value > 0))
        return std::nullopt;
    return value * 1e6;
}

// Where long is wider than int, a plain cast could wrap a huge number into a small valid-looking
// one, such as state 0, so the value is held at the int limits.
int ReadLong(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

} // namespace

// The caller's string is changed in place. The kind left in m_nSendKind decides whether the reply
// is logged, and a question mark marks a reply as outstanding until TakeIn meets its CR. An empty
// command still puts a bare CR LF on the line.
bool InstrumentEngine::SendCommand(std::string& command, int kind) {
    m_state.m_nSendKind = kind;
    MakeUpper(command);
    const bool hasLineEnd = command.find("\r\n") != std::string::npos;
    if (command.find('?') != std::string::npos)
        m_state.m_bReplyAwaited = true;
    bool written = m_state.m_pCom->Write(command.data(), static_cast<int>(command.size()));
    // The write stands before the &&, so the line end goes out even when the command's own write
    // failed, and the result still reports that failure.
    if (!hasLineEnd)
        written = m_state.m_pCom->Write("\r\n", 2) && written;
    // Only operator commands reach the log; the polls of a run would otherwise fill it.
    if (kind == SendKind::Operator && m_state.m_bSend)
        m_state.m_strLog += hasLineEnd ? command : command + "\r\n";
    return written;
}

// Sends what the operator typed. The command is classified first because its reply is parsed by
// m_nExpect; the line end is added here, so the text should come without one.
void InstrumentEngine::SendTyped(std::string& command) {
    MakeUpper(command);
    m_state.m_nExpect = ClassifyCommand(command);
    m_state.m_nSendKind = SendKind::Operator;
    m_state.m_pCom->Write(command.data(), static_cast<int>(command.size()));
    m_state.m_pCom->Write("\r\n", 2);
    if (m_state.m_bSend)
        m_state.m_strLog += command + "\r\n";
}

void InstrumentEngine::OnTimer(int id) {
    // Taken once per tick, so the date and time put on a record come from the same instant.
    m_state.m_time = Now();
    if (id == kReceiveTimer)
        ReceiveTick();
    else if (id == kRestoreTimer)
        RestoreTick();
    else if (id == kReconnectTimer)
        ReconnectTick();
}

void InstrumentEngine::ReceiveTick() {
    // After a tick brought forward the ticks go on a period apart again, from this one.
    if (m_state.m_bTickBroughtForward)
        m_host.StartTimer(kReceiveTimer, kReceivePeriodMs);
    // The counter moves on every tick. Once the read-back is over it circles from Over to
    // OverAlternate, so it never falls back into the query steps by itself.
    if (++m_state.m_nReadbackStep > ReadbackStep::OverAlternate)
        m_state.m_nReadbackStep = ReadbackStep::Over;

    char bytes[kMostBytesPerTick];
    const int count = m_state.m_pCom->Read(bytes, kMostBytesPerTick);
    LogReceived(bytes, count);
    // LogReceived has already counted this tick's bytes, so a reply that arrives just now still
    // counts: five bytes since the port was opened keep the connection, four end it.
    if (m_state.m_nReadbackStep == ReadbackStep::Watchdog && m_state.m_nRxBytes < 5)
        DropConnection(Drop::Silent);
    TakeIn(bytes, count);

    if (m_state.m_pCom->HasGone()) {
        // What arrived before the line went is all taken in; then the connection ends, before
        // anything is sent into the dead line or a record number is spent on it.
        for (int more; (more = m_state.m_pCom->Read(bytes, kMostBytesPerTick)) > 0;) {
            LogReceived(bytes, more);
            TakeIn(bytes, more);
        }
        DropConnection(Drop::LineLost);
        return;
    }
    // The step advances even when a reply is still coming in, so a setting whose turn falls in
    // such a tick is not asked in this pass.
    if (m_state.m_bReplyDone && m_state.m_nReadbackStep < ReadbackStep::Over)
        QuerySettingsStep(m_state.m_nReadbackStep);
    if (m_state.m_bMeasuring)
        CycleStep();
    if (m_state.m_start.pending)
        StartCheckStep();
    // Cleared only after StartCheckStep, which reads it to leave this extra tick out of the ticks
    // it counts.
    m_state.m_bTickBroughtForward = false;
    if (m_state.m_stop.pending)
        StopStep();
    SendQueuedSetting();
}

// Nothing is sent here: the entry waits for the end of a tick or for SendQueuedSettings, and
// DropConnection discards it if the connection ends first.
void InstrumentEngine::QueueSetting(std::string command, std::string value) {
    m_state.m_settingQueue.emplace_back(std::move(command), std::move(value));
}

// Empties the queue at once, in order, instead of one entry per tick.
void InstrumentEngine::SendQueuedSettings() {
    while (SettingsQueued())
        SendQueuedSetting();
}

// While set, CycleStep asks for the state on ticks that have no query of their own, so the end is
// noticed sooner than by the once-a-second query. CloseRun clears it.
void InstrumentEngine::AwaitRunEnd() {
    if (m_state.m_bMeasuring)
        m_state.m_bRunEndAwaited = true;
}

void InstrumentEngine::SendQueuedSetting() {
    if (m_state.m_settingQueue.empty())
        return;
    auto [command, value] = std::move(m_state.m_settingQueue.front());
    m_state.m_settingQueue.pop_front();
    // The keyword is compared with the command as it was queued, before SendCommand changes its
    // case. The member takes the new value whether or not the write succeeds.
    for (const StoredSetting& setting : kStoredSettings)
        if (command.starts_with(setting.keyword))
            m_state.*setting.member = value;
    SendCommand(command, SendKind::Operator);
}

// Must run before TakeIn, which sets the send kind back to Cycle at the end of a reply; the other
// way round, the tick that completes an operator's reply would not be logged. A zero byte cuts off
// the logged text, though all bytes are counted.
void InstrumentEngine::LogReceived(const char* bytes, int count) {
    m_state.m_nRxBytes += count;
    if (count > 0 && m_state.m_nSendKind == SendKind::Operator && m_state.m_bReceive)
        m_state.m_strLog.append(bytes, strnlen(bytes, static_cast<size_t>(count)));
}

// The line buffer outlives the call, so a reply split over two ticks is joined. CR or ';' ends a
// value and LF ends the whole reply: "1;2" with CR LF is parsed as two values, and only the LF
// sets m_bReplyDone again.
void InstrumentEngine::TakeIn(const char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const char byte = bytes[i];
        m_state.m_bReplyDone = 0;
        if (byte == '\r' || byte == ';') {
            // After ';' more of the same answer follows, so the query stays outstanding; CR
            // settles it.
            m_state.m_bReplyAwaited = m_state.m_bReplyAwaited && byte == ';';
            // The end is stored as CR even for ';', so the token reader sees the same ending in
            // both cases.
            m_state.m_rxLine[m_state.m_nRxLen++] = '\r';
            ParseReply();
            m_state.m_nRxLen = 0;
            m_state.m_nSendKind = SendKind::Cycle;
        } else if (byte == '\n') {
            m_host.OnEngineEvent(EngineEvent::ReplyLineFed);
            m_state.m_bReplyDone = 1;
        } else if (m_state.m_nRxLen < static_cast<int>(sizeof m_state.m_rxLine) - 1) {
            m_state.m_rxLine[m_state.m_nRxLen++] = byte;
        }
        // A line that outgrows the buffer (a wrong rate, a flood) keeps its beginning; the rest
        // up to its end is dropped, and one place stays free for the end itself.
    }
}

void InstrumentEngine::ParseReply() {
    const ReplyToken token = ReadReplyToken(m_state.m_rxLine, m_state.m_nRxLen);
    // The whole member is copied, so the token's text must be at least as large as m_szToken.
    std::memcpy(m_state.m_szToken, token.text, sizeof m_state.m_szToken);
    m_state.m_nTokType = token.type;
    const int kept = token.keptCount;
    // Only the number matching the token's type is renewed and the others keep older values, so
    // the code below checks the type before using one. An empty token zeroes all three.
    switch (m_state.m_nTokType) {
    case kTokenInteger:
        m_state.m_nTokInt = ReadLong(m_state.m_szToken);
        break;
    case kTokenDecimal:
        m_state.m_fTokDecimal = static_cast<float>(std::strtod(m_state.m_szToken, nullptr));
        break;
    case kTokenExponent:
        m_state.m_fTokExp = static_cast<float>(std::strtod(m_state.m_szToken, nullptr));
        break;
    case kTokenEmpty:
        m_state.m_nTokInt = 0;
        m_state.m_fTokDecimal = 0;
        m_state.m_fTokExp = 0;
        break;
    default:
        break;
    }

    // While a start is being checked, every line goes to its judge, so none can change a setting
    // or end a run.
    if (m_state.m_start.pending) {
        JudgeStartReply();
        m_host.ShowMembers();
        return;
    }

    const std::string value = m_state.m_szToken;
    const bool text = m_state.m_nTokType == kTokenText;
    const bool integer = m_state.m_nTokType == kTokenInteger;
    const bool decimal = m_state.m_nTokType == kTokenDecimal;
    const bool exponent = m_state.m_nTokType == kTokenExponent;
    const bool pollingOn = m_state.m_bIntervalEnable != 0;
    // An MΩ limit from ohms; a decimal below 0.01 stands for a limit of zero.
    const auto limit = [&](std::string& member) {
        // For example, 5000000 ohms becomes "5.00". A decimal of 0.01 or more, or any other token
        // type, leaves the member as it was.
        if (exponent)
            member = Format("%.2f", m_state.m_fTokExp * 0.000001);
        else if (decimal && m_state.m_fTokDecimal < 0.01f)
            member = "0.0";
    };
    const auto seconds = [&](std::string& member) {
        if (decimal)
            member = Format("%.2f", m_state.m_fTokDecimal);
        else if (integer)
            member = Format("%d", m_state.m_nTokInt);
    };

    // Only one expected kind is held, so a query sent before the last one is answered makes that
    // earlier answer be read as the newer kind.
    const int kind = LongFormKind(m_state.m_nExpect);
    for (const auto& [settingKind, member] : kItemReplies)
        if (kind == settingKind && text)
            m_state.*member = value;
    switch (kind) {
    case ReplyKind::Stop:
        if (!pollingOn)
            AppendTestLine(value);
        break;
    case ReplyKind::State:
        // A short integer is a state code and codes above 3 change nothing; a long line is kept as
        // test text when interval polling is off.
        if (kept <= 2 && integer) {
            // Once the stop report says Stopped, a later discharge reply does not take it back.
            if (m_state.m_stop.pending && m_state.m_stop.report.state != StopState::Stopped &&
                (m_state.m_nTokInt == 0 || m_state.m_nTokInt == 2))
                m_state.m_stop.report.state =
                    m_state.m_nTokInt == 0 ? StopState::Stopped : StopState::Discharging;
            if (m_state.m_nTokInt == 0) {
                m_host.OnEngineEvent(EngineEvent::StopStateRead);
                EndRun(RunEnd::StopState);
            } else if (m_state.m_nTokInt == 1) {
                SetState("Test");
            } else if (m_state.m_nTokInt == 2) {
                SetState("Discharge");
            } else if (m_state.m_nTokInt == 3) {
                SetState("Error");
            }
        } else if (kept >= 8 && !pollingOn) {
            AppendTestLine(value);
        }
        break;
    case ReplyKind::Result:
        if (exponent) {
            m_state.m_strResult = value;
            if (pollingOn)
                AppendTestLine(Format("%5d,", m_state.m_nRecordCount) + m_state.m_strDate +
                               m_state.m_strTime + m_state.m_strResult);
        }
        // The recorder is told of every line read as a result, with the flag saying whether it was
        // a usable number.
        if (pollingOn)
            m_state.m_pRuns->ResultTaken(m_state.m_nRecordCount, value, exponent);
        break;
    case ReplyKind::VMonitor:
        if (kept <= 7 && decimal) {
            m_state.m_strVMonitor = Format("%.1f", m_state.m_fTokDecimal);
            m_state.m_pRuns->VoltageTaken(m_state.m_fTokDecimal);
        } else if (kept >= 8 && !pollingOn)
            AppendTestLine(value);
        break;
    case ReplyKind::Voltage:
        if (integer)
            m_state.m_strVoltage = Format("%d", m_state.m_nTokInt);
        break;
    case ReplyKind::MeasureTimer:
        seconds(m_state.m_strMeasureTime);
        break;
    case ReplyKind::DelayTimer:
        seconds(m_state.m_strDelayTime);
        break;
    case ReplyKind::Lower:
        limit(m_state.m_strLower);
        break;
    case ReplyKind::Upper:
        limit(m_state.m_strUpper);
        break;
    case ReplyKind::ShortTimer:
        if (decimal)
            m_state.m_strShortTime = Format("%.2f", m_state.m_fTokDecimal);
        break;
    case ReplyKind::Header:
        if (text && value == "OFF")
            m_state.m_bHeader = 0;
        else if (text && value == "ON")
            m_state.m_bHeader = 1;
        break;
    case ReplyKind::Identity:
        if (text)
            CheckIdentity(value);
        break;
    default:
        break;
    }
    m_host.ShowMembers();
}

// The text is stored before it is judged, so a refused instrument's identity stays on show: that
// kind of drop does not empty the members.
void InstrumentEngine::CheckIdentity(const std::string& identity) {
    m_state.m_strInformation = identity;
    // Only the reply to the first query after OPEN decides whether the connection stands.
    if (m_state.m_nReadbackStep != ReadbackStep::IdentityJudged)
        return;
    if (IdentityField(identity, 0) == "TELKOR") {
        m_host.OnEngineEvent(EngineEvent::Identified);
        m_state.m_strDeviceId = DeviceIdOf(identity);
        m_host.ShowMembers();
        return;
    }
    DropConnection(Drop::RefusedIdentity);
}

void InstrumentEngine::EndRun(RunEnd why) {
    SetState("Stop");
    CloseRun(why);
}

// Also reached by a stop-state reply with no run in progress. The recorder's End is called then
// too, but RunEnded is raised only if a run was really going, hence the flag taken before it is
// cleared.
void InstrumentEngine::CloseRun(RunEnd why) {
    const bool running = m_state.m_bMeasuring != 0;
    m_state.m_bMeasuring = 0;
    m_state.m_bRunEndAwaited = false;
    // Must precede the reset of the ticks: 123 ticks show as "12.3".
    m_state.m_strElapsed = Format("%.1f", m_state.m_nTicks * 0.1);
    m_state.m_strVMonitor = "----";
    m_state.m_nTicks = 0;
    m_state.m_runEnd = why;
    m_host.OnEngineEvent(EngineEvent::RunControlsFreed);
    m_state.m_pRuns->End();
    if (running)
        m_host.OnEngineEvent(EngineEvent::RunEnded);
}

// A state poll that repeats the known state raises no event.
void InstrumentEngine::SetState(const char* state) {
    if (m_state.m_strState == state)
        return;
    m_state.m_strState = state;
    m_host.OnEngineEvent(EngineEvent::StateChanged);
}

void InstrumentEngine::AppendTestLine(const std::string& line) {
    m_state.m_strTestText += line;
    m_state.m_strTestText += "\r\n";
    m_state.m_bRecordsUnsaved = true;
}

// A pending start is cancelled first, or the state reply asked for here would be judged as that
// start's. The run itself is not closed: it goes on until a state reply of 0 arrives.
void InstrumentEngine::StopRun() {
    if (m_state.m_start.pending)
        EndStartCheck(StartVerdict::Cancelled);
    std::string stop = ":STOP\r\n";
    SendCommand(stop, SendKind::Cycle);
    AskState();
}

void InstrumentEngine::AskState() {
    m_state.m_nExpect = ReplyKind::State;
    std::string state = ":STATe?\r\n";
    SendCommand(state, SendKind::Cycle);
    // Counts any line still coming in as finished, so the next tick's query is not held back by
    // it.
    m_state.m_bReplyDone = 1;
}

// Takes up a run already in progress without sending a start. The recorder is asked last, only
// when no run is active and the port is open.
bool InstrumentEngine::ResumeRun() {
    RunRecorder& runs = *m_state.m_pRuns;
    if (m_state.m_bMeasuring || !m_state.m_pCom->IsOpen() || !runs.Resume())
        return false;
    const double seconds = runs.SecondsSinceStart();
    m_state.m_nTicks = static_cast<int>(std::min(seconds * kTicksPerSecond, double{INT_MAX}));
    if (m_state.m_bIntervalEnable) {
        const int interval = m_state.m_nInterval < 1 ? 1 : m_state.m_nInterval;
        // Records that fell due meanwhile are entered as missed, which keeps numbers in step with
        // time. With 65.4 s gone and an interval of 5, 654 ticks / 50 gives 13 due; from a count
        // of 10, records 11 to 13 are entered at 55, 60 and 65 s, and CycleStep asks for record 14
        // at tick 700. The long long keeps a large interval from overflowing.
        const long long due =
            m_state.m_nTicks / (static_cast<long long>(interval) * kTicksPerSecond);
        while (m_state.m_nRecordCount < due) {
            ++m_state.m_nRecordCount;
            runs.ResultMissed(m_state.m_nRecordCount,
                              static_cast<double>(m_state.m_nRecordCount) * interval);
        }
    }
    m_state.m_strVMonitor = "----";
    m_state.m_bMeasuring = 1;
    m_host.OnEngineEvent(EngineEvent::RunControlsLocked);
    m_host.ShowMembers();
    return true;
}

// Makes one tick of a run. A tick on the interval belongs to the result and returns early; the
// others follow a one-second pattern by their last digit, with the state asked at 3.
void InstrumentEngine::CycleStep() {
    ++m_state.m_nTicks;
    if (m_state.m_nTicks % kTicksPerSecond == 0)
        m_state.m_strElapsed = Format("%.1f", m_state.m_nTicks * 0.1);

    // An interval below 1 (typed, refused by the box, yet kept) polls every second: the run
    // goes on at the shortest interval the box allows instead of stopping on a bad entry.
    const long long interval = m_state.m_nInterval < 1 ? 1 : m_state.m_nInterval;
    if (m_state.m_nTicks % (interval * kTicksPerSecond) == 0) {
        if (m_state.m_bIntervalEnable) {
            std::string result = ":RRESULT?\r\n";
            SendCommand(result, SendKind::ResultPoll);
            m_state.m_nExpect = ReplyKind::Result;
            ++m_state.m_nRecordCount;
            // Stamped when the result is asked, so its line in the test text carries the time of
            // the query and not of the reply.
            m_state.m_strDate = Format("%02d%02d%02d,", m_state.m_time.year - 2000,
                                       m_state.m_time.month, m_state.m_time.day);
            m_state.m_strTime = Format("%02d:%02d:%02d,", m_state.m_time.hour,
                                       m_state.m_time.minute, m_state.m_time.second);
            m_state.m_pRuns->ResultAsked(m_state.m_nRecordCount);
        } else {
            m_state.m_nSendKind = SendKind::ResultPoll;
        }
        return;
    }

    std::string command;
    switch (m_state.m_nTicks % kTicksPerSecond) {
    case 3:
        command = ":STATe?\r\n";
        m_state.m_nExpect = ReplyKind::State;
        break;
    case ReplyKind::Result:
        command = ":VMONITOR?\r\n";
        m_state.m_nExpect = ReplyKind::VMonitor;
        break;
    default:
        // Fills the idle ticks only if no query is outstanding and the next tick is not a result
        // poll. At an interval of 1, tick 9 is left free, so that a late state reply is not read
        // as the result asked at tick 10.
        if (m_state.m_bRunEndAwaited && !m_state.m_bReplyAwaited &&
            !(m_state.m_bIntervalEnable &&
              (m_state.m_nTicks + 1) % (interval * kTicksPerSecond) == 0)) {
            command = ":STATe?\r\n";
            m_state.m_nExpect = ReplyKind::State;
        }
        break;
    }
    if (m_state.m_bReplyDone)
        SendCommand(command, SendKind::Cycle);
}

// BeginRun calls this last because the interval must already be the new run's. An empty or zero
// limit is passed on as absent, not as 0 ohms.
void InstrumentEngine::RecordRunStart() {
    m_state.m_pRuns->Begin({.instrument = m_state.m_strDeviceId,
                            .interval = m_state.m_nInterval < 1 ? 1 : m_state.m_nInterval,
                            .upperOhms = LimitOhms(m_state.m_strUpper),
                            .lowerOhms = LimitOhms(m_state.m_strLower)});
    m_host.OnEngineEvent(EngineEvent::RunRecording);
}
