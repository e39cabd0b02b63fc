#include "app/KestoDlg.h"

#include "app/HistoryWindow.h"
#include "app/TestRecordForm.h"
#include "app/TrendWindow.h"
#include "history/RunArchiver.h"

#include <QCoreApplication>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

namespace {

// The History button sits in the same free strip as the Trend button (459, 218, 20 x 36), just
// below it, in dialog units.
constexpr int kHistoryButtonX = 459;
constexpr int kHistoryButtonY = 258;
constexpr int kHistoryButtonWidth = 20;
constexpr int kHistoryButtonHeight = 36;

QString Tr(const char* text) {
    return QCoreApplication::translate("CKestoDlg", text);
}

// A stack of record cards, the picture of a history.
QIcon HistoryIcon() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int card = 2; card >= 0; --card) {
        const QRectF rect(4 + card * 3, 4 + card * 4, 20, 16);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(card == 0 ? QColor(255, 255, 255) : QColor(215, 225, 240));
        painter.drawRoundedRect(rect, 2, 2);
    }
    painter.setPen(QPen(QColor(0, 90, 200), 2));
    for (int line = 0; line < 3; ++line)
        painter.drawLine(QPointF(8, 9 + line * 4), QPointF(20, 9 + line * 4));
    return QIcon(picture);
}

std::vector<std::string> AssetIdsOf(HistoryStore& store) {
    std::vector<std::string> ids;
    if (store.IsOpen())
        for (const AssetSummary& summary : store.FindAssets({}))
            ids.push_back(summary.asset.id);
    return ids;
}

} // namespace

void CKestoDlg::CreateHistoryControls() {
    m_btnHistory = new QToolButton(this);
    m_btnHistory->setIcon(HistoryIcon());
    m_btnHistory->setIconSize(QSize(20, 20));
    m_btnHistory->setToolTip(Tr("History window: the tests of each asset (Ctrl+H)"));
    m_btnHistory->setAccessibleName(Tr("History window"));
    m_btnHistory->setFocusPolicy(Qt::NoFocus);
    m_btnHistory->setGeometry(Units().ToPixels(kHistoryButtonX, kHistoryButtonY,
                                               kHistoryButtonWidth, kHistoryButtonHeight));
    m_btnHistory->show();
    connect(m_btnHistory, &QToolButton::clicked, this, [this] { OpenHistoryWindow(); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenHistoryWindow(); });
}

void CKestoDlg::OpenHistoryWindow() {
    if (!m_pHistoryWnd) {
        const bool open = m_pArchiver && m_pArchiver->StoreOpen();
        HistoryStore* store = m_pArchiver ? &m_pArchiver->Store() : nullptr;
        const QString why = store ? QString::fromStdString(store->Error().detail)
                                  : Tr("no history is kept in this session");
        m_pHistoryWnd = new HistoryWindow(
            store, m_pArchiver ? m_pArchiver->Settings().baselineShare : kDefaultBaselineShare,
            open ? QString() : why, this);
    }
    m_pHistoryWnd->show();
    m_pHistoryWnd->raise();
    m_pHistoryWnd->activateWindow();
}

void CKestoDlg::ConnectTestRecordForm(TrendWindow& trend) {
    connect(&trend, &TrendWindow::TestRecordRequested, this, [this] { OpenTestRecordForm(); });
}

void CKestoDlg::OpenTestRecordForm() {
    if (!m_pArchiver)
        return;
    RunArchiver& archiver = *m_pArchiver;
    TestRecordForm form(
        archiver.Record(), [&archiver] { return AssetIdsOf(archiver.Store()); },
        [&archiver](const std::string& id) {
            return archiver.StoreOpen() ? archiver.Store().LastRecord(id) : std::nullopt;
        },
        m_pTrendWnd ? static_cast<QWidget*>(m_pTrendWnd) : this);
    if (form.exec() != QDialog::Accepted)
        return;
    archiver.SetRecord(*form.Record());
    // A run that ended without an asset is attached to the one now named.
    if (!archiver.LastStoredId() && archiver.StoreLastRun() && m_pHistoryWnd)
        m_pHistoryWnd->Refresh();
}
