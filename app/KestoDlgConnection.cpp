#include "app/KestoDlg.h"

#include "app/PortTip.h"
#include "app/SendKinds.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "serial/PortList.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kReceivePeriodMs = 100;
// How often a lost line is looked for: a returning instrument is identified and read back
// within 3 s, the read-back itself taking 2.3 s.
constexpr int kReconnectPeriodMs = 200;
constexpr const char* kReconnectKey = "ReconnectAutomatically";

constexpr const char* kLineLostMessage =
    QT_TRANSLATE_NOOP("CKestoDlg", "Connection Lost, Test Records Kept!");
constexpr const char* kWaitingInformation =
    QT_TRANSLATE_NOOP("CKestoDlg", "Connection Lost, Waiting To Reconnect!");

// What each way of ending a connection does besides stopping the ticks and closing the port.
struct DropRule {
    bool emptiesSettings; // the setting boxes go blank and the state shows "Stop"
    bool endsRun;         // a run in progress ends as a state reply of 0 ends it
    const char* message;  // the message box, or none; translated where shown
};

DropRule RuleFor(CKestoDlg::Drop why) {
    switch (why) {
    case CKestoDlg::Drop::Closed:
        // CLOSE leaves a run paused: the next OPEN resumes its ticks.
        return {true, false, nullptr};
    case CKestoDlg::Drop::Silent:
        return {false, false,
                QT_TRANSLATE_NOOP("CKestoDlg",
                                  "无响应，检查波特率设置和电缆连接和配置，请使用交叉线!")};
    case CKestoDlg::Drop::RefusedIdentity:
        return {false, false,
                QT_TRANSLATE_NOOP("CKestoDlg", "返回错误，检查波特率设置和电缆连接!")};
    case CKestoDlg::Drop::LineLost:
        return {false, true, kLineLostMessage};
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

int CKestoDlg::FillPortList() {
    ComboResetContent(IDC_COMBO_PORT);
    const std::vector<ListedPort> ports = ListSerialPortDetails();
    for (size_t index = 0; index < ports.size(); ++index) {
        ComboInsertString(IDC_COMBO_PORT, static_cast<int>(index), ports[index].path);
        ComboSetItemTip(IDC_COMBO_PORT, static_cast<int>(index), PortTip(ports[index]));
    }
    return static_cast<int>(ports.size());
}

void CKestoDlg::EnumSerialPorts() {
    // The first port listed is selected and taken; with none, the combo and the port stay empty.
    if (FillPortList() > 0) {
        ComboSetCurSel(IDC_COMBO_PORT, 0);
        m_strPort = ComboItemText(IDC_COMBO_PORT, 0);
    }
}

// The list follows what is plugged in now; the box keeps its text, and the port OPEN opens
// stays the one picked last.
void CKestoDlg::OnDropdownComboPort() {
    const std::string shown = GetDlgItemText(IDC_COMBO_PORT);
    const int count = FillPortList();
    for (int index = 0; index < count; ++index)
        if (ComboItemText(IDC_COMBO_PORT, index) == shown)
            ComboSetCurSel(IDC_COMBO_PORT, index);
    SetDlgItemText(IDC_COMBO_PORT, shown);
}

void CKestoDlg::OnSelendokComboPort() {
    m_strPort = ComboItemText(IDC_COMBO_PORT, ComboGetCurSel(IDC_COMBO_PORT));
}

void CKestoDlg::OnButtonOpen() {
    UpdateData(true);
    if (!OpenConnection())
        framework::MessageBox(this, tr("串口不存在或者被占用"));
}

bool CKestoDlg::OpenConnection() {
    const bool wasOpen = m_pCom->IsOpen();
    if (!m_pCom->Open(m_strPort, LeadingRate(m_strRate), 8, 0, 0, false))
        return false;
    if (!wasOpen) {
        // What a lost line is watched for. A bare pseudo-terminal is not: its number goes to the
        // next terminal opened, whoever's it is. The by-id name is taken now: an unplugged
        // adapter's is gone by the time it is missed.
        m_strLinePort = IsBarePseudoTerminal(m_strPort) ? std::string() : m_strPort;
        m_strLineById = ByIdLink(m_strPort);
    }
    m_bLineLost = false;
    KillTimer(kReconnectTimer);
    SetTimer(kReceiveTimer, kReceivePeriodMs);
    m_nReadbackStep = ReadbackStep::Opened;
    m_nRxBytes = 0;
    m_bReplyDone = 1;
    return true;
}

void CKestoDlg::OnButtonClose() {
    DropConnection(Drop::Closed);
}

void CKestoDlg::DropConnection(Drop why) {
    const DropRule rule = RuleFor(why);
    // Ticks stop first: a message box below runs the event loop, and no tick may come meanwhile.
    KillTimer(kReceiveTimer);
    KillTimer(kReconnectTimer);
    m_pCom->Close();
    m_nReadbackStep = ReadbackStep::Opened;
    m_bLineLost = why == Drop::LineLost;
    if (rule.emptiesSettings) {
        for (std::string* member :
             {&m_strAlarmMode, &m_strDarPiIrt, &m_strMeaMode,   &m_strDataOut,     &m_strRange,
              &m_strVoltage,   &m_strUpper,    &m_strDelayTime, &m_strMeasureTime, &m_strShortTime,
              &m_strAnalog,    &m_strExTest,   &m_strInterLock, &m_strKeyBeep,     &m_strKeyLock,
              &m_strShort,     &m_strSpeed,    &m_strSwMode,    &m_strInformation, &m_strLower,
              &m_strDouble})
            member->clear();
        m_strState = "Stop";
    }
    if (rule.endsRun && m_bMeasuring)
        EndRun();
    EnableControl(IDC_COMBO_PORT, true);
    EnableControl(IDC_COMBO_RATE, true);
    EnableControl(IDC_BUTTON_OPEN, true);
    if (m_bLineLost && m_bReconnect)
        WatchForLostLine(true);
    UpdateData(false);
    if (rule.message)
        framework::MessageBox(this, tr(rule.message));
}

void CKestoDlg::ReconnectTick() {
    const std::string picked = m_strPort;
    // The same path, or the adapter's by-id name when it came back under another number.
    for (const std::string& name : {m_strLinePort, m_strLineById}) {
        if (name.empty())
            continue;
        m_strPort = name;
        if (OpenConnection()) {
            m_strInformation.clear();
            SetDlgItemText(IDC_COMBO_PORT, m_strPort);
            UpdateData(false);
            return;
        }
    }
    m_strPort = picked;
}

void CKestoDlg::SetReconnect(bool on) {
    m_bReconnect = on;
    QSettings().setValue(kReconnectKey, on);
    CheckMenuItem(IDM_RECONNECT, on);
    if (!m_bLineLost)
        return;
    WatchForLostLine(on);
    UpdateData(false);
}

void CKestoDlg::WatchForLostLine(bool watch) {
    if (watch && (!m_strLinePort.empty() || !m_strLineById.empty())) {
        m_strInformation = framework::FromQString(tr(kWaitingInformation));
        SetTimer(kReconnectTimer, kReconnectPeriodMs);
    } else if (!watch && IsTimerRunning(kReconnectTimer)) {
        m_strInformation.clear();
        KillTimer(kReconnectTimer);
    }
}

bool CKestoDlg::ReconnectSetting() {
    return QSettings().value(kReconnectKey, true).toBool();
}

void CKestoDlg::EndOnSignal() {
    KillTimer(kReceiveTimer);
    KillTimer(kReconnectTimer);
    // Closing removes the lock file and clears exclusive use, so the next program can open the
    // line; every write has already waited for its bytes, so nothing is left to go out.
    m_pCom->Close();
    // Ends every event loop, a message box's or a file dialog's included: nobody may be there
    // to answer them.
    QCoreApplication::exit(0);
}
