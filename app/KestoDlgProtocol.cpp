#include "app/KestoDlg.h"

#include "app/Format.h"
#include "app/Identity.h"
#include "app/ReplyKinds.h"
#include "app/ReplyToken.h"
#include "app/SendKinds.h"
#include "framework/Services.h"
#include "ui/ControlIds.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMostBytesPerTick = 200;
constexpr int kTicksPerSecond = 10;

// The controls a measurement run disables, in the order it disables them.
constexpr int kRunLockedControls[] = {
    IDC_COMBO_VOLTAGE,     IDC_COMBO_RANGE,           IDC_COMBO_DAR_PI_IRT, IDC_COMBO_MEA_MODE,
    IDC_COMBO_ALARM_MODE,  IDC_COMBO_SPEED,           IDC_COMBO_SHORT,      IDC_COMBO_DATA_OUT,
    IDC_COMBO_KEY_BEEP,    IDC_COMBO_KEY_LOCK,        IDC_COMBO_SW_MODE,    IDC_COMBO_EX_TEST,
    IDC_COMBO_INTER_LOCK,  IDC_COMBO_ANALOG,          IDC_EDIT_UPPER,       IDC_EDIT_LOWER,
    IDC_EDIT_MEASURE_TIME, IDC_EDIT_DELAY_TIME,       IDC_EDIT_SHORT_TIME,  IDC_BUTTON_SEND,
    IDC_BUTTON_START,      IDC_BUTTON_USET,           IDC_BUTTON_LSET,      IDC_BUTTON_MSET,
    IDC_BUTTON_DSET,       IDC_BUTTON_SSET,           IDC_SPIN_UPPER,       IDC_SPIN_LOWER,
    IDC_SPIN_MEASURE_TIME, IDC_SPIN_DELAY_TIME,       IDC_SPIN_SHORT_TIME,  IDC_SPIN_INTERVAL,
    IDC_EDIT_INTERVAL,     IDC_CHECK_INTERVAL_ENABLE, IDC_BUTTON_SAVE,      IDC_BUTTON_CLEAR,
    IDC_BUTTON_BACKUP,     IDC_BUTTON_RESTORE,        IDC_CHECK_HEADER,     IDC_COMBO_DOUBLE,
};
static_assert(std::size(kRunLockedControls) == 40);

// Replies that carry the item word of a setting, by reply kind, and the member they fill.
const std::pair<int, std::string CKestoDlg::*> kItemReplies[] = {
    {ReplyKind::Range, &CKestoDlg::m_strRange},
    {ReplyKind::Speed, &CKestoDlg::m_strSpeed},
    {ReplyKind::Mode, &CKestoDlg::m_strMeaMode},
    {ReplyKind::Alarm, &CKestoDlg::m_strAlarmMode},
    {ReplyKind::Short, &CKestoDlg::m_strShort},
    {ReplyKind::Beeper, &CKestoDlg::m_strKeyBeep},
    {ReplyKind::Analog, &CKestoDlg::m_strAnalog},
    {ReplyKind::Switch, &CKestoDlg::m_strSwMode},
    {ReplyKind::TestSignal, &CKestoDlg::m_strExTest},
    {ReplyKind::InterLock, &CKestoDlg::m_strInterLock},
    {ReplyKind::KeyLock, &CKestoDlg::m_strKeyLock},
    {ReplyKind::Address, &CKestoDlg::m_strDouble},
    {ReplyKind::Out, &CKestoDlg::m_strDataOut},
    {ReplyKind::DarPiIrt, &CKestoDlg::m_strDarPiIrt},
};

int ReadLong(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

} // namespace

void CKestoDlg::SendCommand(std::string& command, int kind) {
    m_nSendKind = kind;
    MakeUpper(command);
    const bool hasLineEnd = command.find("\r\n") != std::string::npos;
    m_pCom->Write(command.data(), static_cast<int>(command.size()));
    if (!hasLineEnd)
        m_pCom->Write("\r\n", 2);
    if (kind == SendKind::Operator && m_bSend)
        m_strLog += hasLineEnd ? command : command + "\r\n";
}

void CKestoDlg::OnButtonSend() {
    UpdateData(true);
    MakeUpper(m_strCommand);
    m_nExpect = ClassifyCommand(m_strCommand);
    m_nSendKind = SendKind::Operator;
    m_pCom->Write(m_strCommand.data(), static_cast<int>(m_strCommand.size()));
    m_pCom->Write("\r\n", 2);
    if (m_bSend)
        m_strLog += m_strCommand + "\r\n";
    UpdateData(false);
}

void CKestoDlg::OnTimer(int id) {
    m_time = framework::Now();
    if (id == kReceiveTimer)
        ReceiveTick();
    else if (id == kRestoreTimer)
        RestoreTick();
    else if (id == kReconnectTimer)
        ReconnectTick();
}

void CKestoDlg::ReceiveTick() {
    if (++m_nReadbackStep > ReadbackStep::OverAlternate)
        m_nReadbackStep = ReadbackStep::Over;

    char bytes[kMostBytesPerTick];
    const int count = m_pCom->Read(bytes, kMostBytesPerTick);
    LogReceived(bytes, count);
    if (m_nReadbackStep == ReadbackStep::Watchdog && m_nRxBytes < 5)
        DropConnection(Drop::Silent);
    TakeIn(bytes, count);

    if (m_pCom->HasGone()) {
        // What arrived before the line went is all taken in; then the connection ends, before
        // anything is sent into the dead line or a record number is spent on it.
        for (int more; (more = m_pCom->Read(bytes, kMostBytesPerTick)) > 0;) {
            LogReceived(bytes, more);
            TakeIn(bytes, more);
        }
        DropConnection(Drop::LineLost);
        return;
    }
    if (m_bReplyDone && m_nReadbackStep < ReadbackStep::Over)
        QuerySettingsStep(m_nReadbackStep);
    if (m_bMeasuring)
        CycleStep();
}

void CKestoDlg::LogReceived(const char* bytes, int count) {
    m_nRxBytes += count;
    if (count > 0 && m_nSendKind == SendKind::Operator && m_bReceive)
        m_strLog.append(bytes, strnlen(bytes, static_cast<size_t>(count)));
}

void CKestoDlg::TakeIn(const char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const char byte = bytes[i];
        m_bReplyDone = 0;
        if (byte == '\r' || byte == ';') {
            m_rxLine[m_nRxLen++] = '\r';
            ParseReply();
            m_nRxLen = 0;
            m_nSendKind = SendKind::Cycle;
        } else if (byte == '\n') {
            ScrollToEnd(IDC_EDIT_LOG);
            SetMultiLineText(IDC_EDIT_TEST, m_strTestText, "\r\n");
            ScrollToEnd(IDC_EDIT_TEST);
            m_bReplyDone = 1;
        } else if (m_nRxLen < static_cast<int>(sizeof m_rxLine) - 1) {
            m_rxLine[m_nRxLen++] = byte;
        }
        // A line that outgrows the buffer (a wrong rate, a flood) keeps its beginning; the rest
        // up to its end is dropped, and one place stays free for the end itself.
    }
}

void CKestoDlg::ParseReply() {
    const ReplyToken token = ReadReplyToken(m_rxLine, m_nRxLen);
    std::memcpy(m_szToken, token.text, sizeof m_szToken);
    m_nTokType = token.type;
    const int kept = token.keptCount;
    switch (m_nTokType) {
    case kTokenInteger:
        m_nTokInt = ReadLong(m_szToken);
        break;
    case kTokenDecimal:
        m_fTokDecimal = static_cast<float>(std::strtod(m_szToken, nullptr));
        break;
    case kTokenExponent:
        m_fTokExp = static_cast<float>(std::strtod(m_szToken, nullptr));
        break;
    case kTokenEmpty:
        m_nTokInt = 0;
        m_fTokDecimal = 0;
        m_fTokExp = 0;
        break;
    default:
        break;
    }

    const std::string value = m_szToken;
    const bool text = m_nTokType == kTokenText;
    const bool integer = m_nTokType == kTokenInteger;
    const bool decimal = m_nTokType == kTokenDecimal;
    const bool exponent = m_nTokType == kTokenExponent;
    const bool pollingOn = m_bIntervalEnable != 0;
    // An MΩ limit from ohms; a decimal below 0.01 stands for a limit of zero.
    const auto limit = [&](std::string& member) {
        if (exponent)
            member = Format("%.2f", m_fTokExp * 0.000001);
        else if (decimal && m_fTokDecimal < 0.01f)
            member = "0.0";
    };
    const auto seconds = [&](std::string& member) {
        if (decimal)
            member = Format("%.2f", m_fTokDecimal);
        else if (integer)
            member = Format("%d", m_nTokInt);
    };

    int kind = m_nExpect;
    if (kind >= ReplyKind::FirstShortForm && kind < kReplyKindCount)
        kind -= ReplyKind::FirstShortForm;
    for (const auto& [settingKind, member] : kItemReplies)
        if (kind == settingKind && text)
            this->*member = value;
    switch (kind) {
    case ReplyKind::Stop:
        if (!pollingOn)
            AppendTestLine(value);
        break;
    case ReplyKind::State:
        if (kept <= 2 && integer) {
            if (m_nTokInt == 0) {
                EndRun();
            } else if (m_nTokInt == 1) {
                m_strState = "Test";
            } else if (m_nTokInt == 2) {
                m_strState = "Discharge";
            } else if (m_nTokInt == 3) {
                m_strState = "Error";
            }
        } else if (kept >= 8 && !pollingOn) {
            AppendTestLine(value);
        }
        break;
    case ReplyKind::Result:
        if (exponent) {
            m_strResult = value;
            if (pollingOn)
                AppendTestLine(Format("%5d,", m_nRecordCount) + m_strDate + m_strTime +
                               m_strResult);
        }
        if (pollingOn)
            RecordResult(value, exponent);
        break;
    case ReplyKind::VMonitor:
        if (kept <= 7 && decimal) {
            m_strVMonitor = Format("%.1f", m_fTokDecimal);
            RecordVoltage();
        } else if (kept >= 8 && !pollingOn)
            AppendTestLine(value);
        break;
    case ReplyKind::Voltage:
        if (integer)
            m_strVoltage = Format("%d", m_nTokInt);
        break;
    case ReplyKind::MeasureTimer:
        seconds(m_strMeasureTime);
        break;
    case ReplyKind::DelayTimer:
        seconds(m_strDelayTime);
        break;
    case ReplyKind::Lower:
        limit(m_strLower);
        break;
    case ReplyKind::Upper:
        limit(m_strUpper);
        break;
    case ReplyKind::ShortTimer:
        if (decimal)
            m_strShortTime = Format("%.2f", m_fTokDecimal);
        break;
    case ReplyKind::Header:
        if (text && value == "OFF")
            m_bHeader = 0;
        else if (text && value == "ON")
            m_bHeader = 1;
        break;
    case ReplyKind::Identity:
        if (text)
            CheckIdentity(value);
        break;
    default:
        break;
    }
    UpdateData(false);
}

void CKestoDlg::CheckIdentity(const std::string& identity) {
    m_strInformation = identity;
    // Only the reply to the first query after OPEN decides whether the connection stands.
    if (m_nReadbackStep != ReadbackStep::IdentityJudged)
        return;
    if (IdentityField(identity, 0) == "TELKOR") {
        EnableControl(IDC_COMBO_PORT, false);
        EnableControl(IDC_COMBO_RATE, false);
        EnableControl(IDC_BUTTON_OPEN, false);
        m_strDeviceId = DeviceIdOf(identity);
        UpdateData(false);
        return;
    }
    DropConnection(Drop::RefusedIdentity);
}

void CKestoDlg::EndRun() {
    m_strState = "Stop";
    m_bMeasuring = 0;
    m_strElapsed = Format("%.1f", m_nTicks * 0.1);
    m_strVMonitor = "----";
    m_nTicks = 0;
    EnableRunControls(true);
    RecordRunEnd();
}

void CKestoDlg::AppendTestLine(const std::string& line) {
    m_strTestText += line;
    m_strTestText += "\r\n";
    m_bRecordsUnsaved = true;
}

void CKestoDlg::EnableRunControls(bool enable) {
    for (const int id : kRunLockedControls)
        EnableControl(id, enable);
}

void CKestoDlg::OnButtonStart() {
    std::string start = ":START\r\n";
    SendCommand(start, SendKind::Cycle);
    m_bReplyDone = 1;
    UpdateData(true);
    m_nTicks = 0;
    m_nRecordCount = 0;
    m_strVMonitor = "----";
    m_strState = "Stop";
    m_bMeasuring = 1;
    EnableRunControls(false);
    UpdateData(false);
    RecordRunStart();
}

void CKestoDlg::OnButtonStop() {
    std::string stop = ":STOP\r\n";
    SendCommand(stop, SendKind::Cycle);
    m_nExpect = ReplyKind::State;
    std::string state = ":STATe?\r\n";
    SendCommand(state, SendKind::Cycle);
    m_bReplyDone = 1;
}

void CKestoDlg::CycleStep() {
    ++m_nTicks;
    if (m_nTicks % kTicksPerSecond == 0)
        m_strElapsed = Format("%.1f", m_nTicks * 0.1);

    // An interval below 1 (typed, refused by the box, yet kept) polls every second: the run
    // goes on at the shortest interval the box allows instead of stopping on a bad entry.
    const long long interval = m_nInterval < 1 ? 1 : m_nInterval;
    if (m_nTicks % (interval * kTicksPerSecond) == 0) {
        if (m_bIntervalEnable) {
            std::string result = ":RRESULT?\r\n";
            SendCommand(result, SendKind::ResultPoll);
            m_nExpect = ReplyKind::Result;
            ++m_nRecordCount;
            m_strDate = Format("%02d%02d%02d,", m_time.year - 2000, m_time.month, m_time.day);
            m_strTime = Format("%02d:%02d:%02d,", m_time.hour, m_time.minute, m_time.second);
            RecordResultAsked();
        } else {
            m_nSendKind = SendKind::ResultPoll;
        }
        return;
    }

    std::string command;
    switch (m_nTicks % kTicksPerSecond) {
    case 3:
        command = ":STATe?\r\n";
        m_nExpect = ReplyKind::State;
        break;
    case ReplyKind::Result:
        command = ":VMONITOR?\r\n";
        m_nExpect = ReplyKind::VMonitor;
        break;
    default:
        break;
    }
    if (m_bReplyDone)
        SendCommand(command, SendKind::Cycle);
}
