#include "app/KestoDlg.h"

#include "app/PortTip.h"
#include "framework/Services.h"
#include "serial/PortList.h"
#include "ui/ControlIds.h"

#include <QSettings>

namespace {

constexpr const char* kReconnectKey = "ReconnectAutomatically";

// The message each way of ending a connection shows, or none; translated where shown.
const char* DropMessage(Drop why) {
    switch (why) {
    case Drop::Closed:
        return nullptr;
    case Drop::Silent:
        return QT_TRANSLATE_NOOP("CKestoDlg",
                                 "无响应，检查波特率设置和电缆连接和配置，请使用交叉线!");
    case Drop::RefusedIdentity:
        return QT_TRANSLATE_NOOP("CKestoDlg", "返回错误，检查波特率设置和电缆连接!");
    case Drop::LineLost:
        return QT_TRANSLATE_NOOP("CKestoDlg", "Connection Lost, Test Records Kept!");
    }
    return nullptr;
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
    if (!m_engine.OpenConnection())
        framework::MessageBox(this, tr("串口不存在或者被占用"));
}

void CKestoDlg::OnButtonClose() {
    m_engine.DropConnection(Drop::Closed);
}

void CKestoDlg::OnDropped(Drop why) {
    if (const char* message = DropMessage(why))
        framework::MessageBox(this, tr(message));
}

void CKestoDlg::SetReconnect(bool on) {
    QSettings().setValue(kReconnectKey, on);
    CheckMenuItem(IDM_RECONNECT, on);
    m_engine.SetReconnect(on);
}

bool CKestoDlg::ReconnectSetting() {
    return QSettings().value(kReconnectKey, true).toBool();
}
