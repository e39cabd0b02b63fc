#include "app/KestoDlg.h"

#include "engine/SendKinds.h"

void CKestoDlg::OnButtonClearLog() {
    m_strLog.clear();
    UpdateData(false);
}

void CKestoDlg::OnCheckHeader() {
    m_bHeader = m_bHeader ? 0 : 1;
    std::string command = m_bHeader ? ":HEADER ON\r\n" : ":HEADER OFF\r\n";
    // The box has already changed its own mark; the echo shows at the next transfer.
    m_engine.SendCommand(command, SendKind::Operator);
}

void CKestoDlg::OnCheckSend() {
    m_bSend = !m_bSend;
    UpdateData(false);
}

void CKestoDlg::OnCheckReceive() {
    m_bReceive = !m_bReceive;
    UpdateData(false);
}
