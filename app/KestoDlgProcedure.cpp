/*
 * Opens the procedure window on Ctrl+P or for a given asset, builds it on first use and shows the
 * same one again afterwards.
 */
#include "app/KestoDlg.h"

#include "app/ProcedureWindow.h"

#include <QKeySequence>
#include <QShortcut>

void CKestoDlg::CreateProcedureControls() {
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, this,
            &CKestoDlg::OpenProcedureWindow);
}

void CKestoDlg::OpenProcedureWindow() {
    if (!m_pProcedureWnd) {
        m_pProcedureWnd =
            new ProcedureWindow(m_engine, *this, m_pArchiver.get(), m_runRecord, this);
        connect(m_pProcedureWnd, &ProcedureWindow::Ended, this, &CKestoDlg::ShowRunRecord);
    }
    m_pProcedureWnd->show();
    m_pProcedureWnd->raise();
    m_pProcedureWnd->activateWindow();
}

void CKestoDlg::OpenProcedureFor(const QString& assetId, const QString& procedure) {
    OpenProcedureWindow();
    // While a procedure runs, its asset and procedure stay as they are, and the call has only
    // brought the window to the front.
    if (m_pProcedureWnd->Running())
        return;
    m_pProcedureWnd->SetAssetId(assetId);
    if (!procedure.isEmpty())
        m_pProcedureWnd->Choose(procedure);
}
