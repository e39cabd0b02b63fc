#include "app/KestoDlg.h"

#include "framework/Services.h"
#include "serial/PortList.h"
#include "ui/ControlIds.h"

#include <algorithm>
#include <cstdint>

void CKestoDlg::EnumSerialPorts() {
    ComboResetContent(IDC_COMBO_PORT);
    const std::vector<std::string> ports = ListSerialPorts();
    for (size_t index = 0; index < ports.size(); ++index)
        ComboInsertString(IDC_COMBO_PORT, static_cast<int>(index), ports[index]);
    // The first port listed is selected and taken; with none, the combo and the port stay empty.
    if (!ports.empty()) {
        ComboSetCurSel(IDC_COMBO_PORT, 0);
        m_strPort = ComboItemText(IDC_COMBO_PORT, 0);
    }
}

void CKestoDlg::OnSelendokComboPort() {
    m_strPort = ComboItemText(IDC_COMBO_PORT, ComboGetCurSel(IDC_COMBO_PORT));
}

namespace {

constexpr int kReceivePeriodMs = 100;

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

void CKestoDlg::OnButtonOpen() {
    UpdateData(true);
    if (!m_pCom->Open(m_strPort, LeadingRate(m_strRate), 8, 0, 0, false)) {
        framework::MessageBox(this, tr("串口不存在或者被占用"));
        return;
    }
    SetTimer(kReceiveTimer, kReceivePeriodMs);
    m_nReadbackStep = 0;
    m_nRxBytes = 0;
    m_bReplyDone = 1;
}

void CKestoDlg::OnButtonClose() {
    EnableControl(IDC_COMBO_PORT, true);
    EnableControl(IDC_COMBO_RATE, true);
    EnableControl(IDC_BUTTON_OPEN, true);
    for (std::string* member :
         {&m_strAlarmMode, &m_strDarPiIrt, &m_strMeaMode,   &m_strDataOut,     &m_strRange,
          &m_strVoltage,   &m_strUpper,    &m_strDelayTime, &m_strMeasureTime, &m_strShortTime,
          &m_strAnalog,    &m_strExTest,   &m_strInterLock, &m_strKeyBeep,     &m_strKeyLock,
          &m_strShort,     &m_strSpeed,    &m_strSwMode,    &m_strInformation, &m_strLower,
          &m_strDouble})
        member->clear();
    m_strState = "Stop";
    UpdateData(false);
    KillTimer(kReceiveTimer);
    m_pCom->Close();
}
