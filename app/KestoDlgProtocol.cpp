#include "app/KestoDlg.h"

#include "app/Format.h"
#include "app/Identity.h"
#include "app/ReplyKinds.h"
#include "app/ReplyToken.h"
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
    {9, &CKestoDlg::m_strRange},    {10, &CKestoDlg::m_strSpeed},
    {17, &CKestoDlg::m_strMeaMode}, {18, &CKestoDlg::m_strAlarmMode},
    {19, &CKestoDlg::m_strShort},   {23, &CKestoDlg::m_strKeyBeep},
    {24, &CKestoDlg::m_strAnalog},  {25, &CKestoDlg::m_strSwMode},
    {26, &CKestoDlg::m_strExTest},  {27, &CKestoDlg::m_strInterLock},
    {28, &CKestoDlg::m_strKeyLock}, {31, &CKestoDlg::m_strDouble},
    {32, &CKestoDlg::m_strDataOut}, {34, &CKestoDlg::m_strDarPiIrt},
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
    if (kind == 2 && m_bSend)
        m_strLog += hasLineEnd ? command : command + "\r\n";
}

void CKestoDlg::OnButtonSend() {
    UpdateData(true);
    MakeUpper(m_strCommand);
    m_nExpect = ClassifyCommand(m_strCommand);
    m_nSendKind = 2;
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
}

void CKestoDlg::ReceiveTick() {
    if (++m_nReadbackStep > 24)
        m_nReadbackStep = 23;

    char bytes[kMostBytesPerTick];
    const int count = m_pCom->Read(bytes, kMostBytesPerTick);
    m_nRxBytes += count;
    if (count > 0 && m_nSendKind == 2 && m_bReceive)
        m_strLog.append(bytes, strnlen(bytes, static_cast<size_t>(count)));

    if (m_nReadbackStep == 3 && m_nRxBytes < 5) {
        KillTimer(kReceiveTimer);
        m_pCom->Close();
        m_nReadbackStep = 0;
        EnableControl(IDC_COMBO_PORT, true);
        EnableControl(IDC_COMBO_RATE, true);
        UpdateData(false);
        framework::MessageBox(this, "无响应，检查波特率设置和电缆连接和配置，请使用交叉线!");
    }

    for (int i = 0; i < count; ++i) {
        const char byte = bytes[i];
        m_bReplyDone = 0;
        if (byte == '\r' || byte == ';') {
            m_rxLine[m_nRxLen++] = '\r';
            ParseReply();
            m_nRxLen = 0;
            m_nSendKind = 0;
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

    if (m_bReplyDone && m_nReadbackStep < 23)
        QuerySettingsStep(m_nReadbackStep);
    if (m_bMeasuring)
        CycleStep();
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
    if (kind >= 45 && kind < kReplyKindCount)
        kind -= 45;
    for (const auto& [settingKind, member] : kItemReplies)
        if (kind == settingKind && text)
            this->*member = value;
    switch (kind) {
    case 1:
        if (!pollingOn)
            AppendTestLine(value);
        break;
    case 2:
        if (kept <= 2 && integer) {
            if (m_nTokInt == 0) {
                m_strState = "Stop";
                m_bMeasuring = 0;
                m_strElapsed = Format("%.1f", m_nTicks * 0.1);
                m_strVMonitor = "----";
                m_nTicks = 0;
                EnableRunControls(true);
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
    case 5:
        if (exponent) {
            m_strResult = value;
            if (pollingOn)
                AppendTestLine(Format("%5d,", m_nRecordCount) + m_strDate + m_strTime +
                               m_strResult);
        }
        break;
    case 7:
        if (kept <= 7 && decimal)
            m_strVMonitor = Format("%.1f", m_fTokDecimal);
        else if (kept >= 8 && !pollingOn)
            AppendTestLine(value);
        break;
    case 8:
        if (integer)
            m_strVoltage = Format("%d", m_nTokInt);
        break;
    case 11:
        seconds(m_strMeasureTime);
        break;
    case 13:
        seconds(m_strDelayTime);
        break;
    case 15:
        limit(m_strLower);
        break;
    case 16:
        limit(m_strUpper);
        break;
    case 20:
        if (decimal)
            m_strShortTime = Format("%.2f", m_fTokDecimal);
        break;
    case 29:
        if (text && value == "OFF")
            m_bHeader = 0;
        else if (text && value == "ON")
            m_bHeader = 1;
        break;
    case 44:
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
    if (m_nReadbackStep != 2)
        return;
    if (IdentityField(identity, 0) == "TELKOR") {
        EnableControl(IDC_COMBO_PORT, false);
        EnableControl(IDC_COMBO_RATE, false);
        EnableControl(IDC_BUTTON_OPEN, false);
        m_strDeviceId = DeviceIdOf(identity);
        UpdateData(false);
        return;
    }
    KillTimer(kReceiveTimer);
    m_pCom->Close();
    m_nReadbackStep = 0;
    EnableControl(IDC_COMBO_PORT, true);
    EnableControl(IDC_COMBO_RATE, true);
    UpdateData(false);
    framework::MessageBox(this, "返回错误，检查波特率设置和电缆连接!");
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
    SendCommand(start, 0);
    m_bReplyDone = 1;
    UpdateData(true);
    m_nTicks = 0;
    m_nRecordCount = 0;
    m_strVMonitor = "----";
    m_strState = "Stop";
    m_bMeasuring = 1;
    EnableRunControls(false);
    UpdateData(false);
}

void CKestoDlg::OnButtonStop() {
    std::string stop = ":STOP\r\n";
    SendCommand(stop, 0);
    m_nExpect = 2;
    std::string state = ":STATe?\r\n";
    SendCommand(state, 0);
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
            SendCommand(result, 1);
            m_nExpect = 5;
            ++m_nRecordCount;
            m_strDate = Format("%02d%02d%02d,", m_time.year - 2000, m_time.month, m_time.day);
            m_strTime = Format("%02d:%02d:%02d,", m_time.hour, m_time.minute, m_time.second);
        } else {
            m_nSendKind = 1;
        }
        return;
    }

    std::string command;
    switch (m_nTicks % kTicksPerSecond) {
    case 3:
        command = ":STATe?\r\n";
        m_nExpect = 2;
        break;
    case 5:
        command = ":VMONITOR?\r\n";
        m_nExpect = 7;
        break;
    default:
        break;
    }
    if (m_bReplyDone)
        SendCommand(command, 0);
}
