#include "app/KestoDlg.h"

#include "app/KestoDlgText.h"
#include "app/TrendWindow.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QToolButton>

namespace {

// The buttons of the program's other windows sit in the free strip between the Test column and
// the side panel, below the ">>" button (459, 176, 20 x 36), in dialog units; no control of the
// template moves.
constexpr int kWindowButtonX = 459;
constexpr int kWindowButtonWidth = 20;
constexpr int kWindowButtonHeight = 36;
constexpr int kTrendButtonY = 218;

// A rising curve on axes, the picture of a trend.
void DrawTrendIcon(QPainter& painter) {
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(4, 3, 4, 28);
    painter.drawLine(4, 28, 29, 28);
    QPainterPath curve(QPointF(5, 26));
    curve.cubicTo(QPointF(10, 8), QPointF(18, 7), QPointF(29, 6));
    painter.setPen(QPen(QColor(0, 90, 200), 2.5));
    painter.drawPath(curve);
}

} // namespace

QToolButton* CKestoDlg::AddWindowButton(int y, void (*drawIcon)(QPainter&), const QString& tip,
                                        const QString& name, const QKeySequence& keys,
                                        void (CKestoDlg::*open)()) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        drawIcon(painter);
    }
    auto* button = new QToolButton(this);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(
        Units().ToPixels(kWindowButtonX, y, kWindowButtonWidth, kWindowButtonHeight));
    button->show();
    connect(button, &QToolButton::clicked, this, open);
    connect(new QShortcut(keys, this), &QShortcut::activated, this, open);
    return button;
}

void CKestoDlg::CreateTrendControls() {
    m_btnTrend = AddWindowButton(kTrendButtonY, DrawTrendIcon,
                                 KestoDlgText("Trend window: R(t), DAR and PI (Ctrl+T)"),
                                 KestoDlgText("Trend window"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                 &CKestoDlg::OpenTrendWindow);
    // Reported after the tick that met the failure has finished: a message box runs the event
    // loop, and a tick must never run inside another.
    connect(
        m_pRuns.get(), &RunRecorder::JournalFailed, this,
        [this](const QString& path, const QString& reason) {
            framework::MessageBox(
                this,
                KestoDlgText("The run journal cannot be written (%1). The run goes on, and its "
                             "records are still listed in the Test panel.")
                    .arg(path + ": " + reason));
        },
        Qt::QueuedConnection);
}

void CKestoDlg::OpenTrendWindow() {
    if (!m_pTrendWnd) {
        m_pTrendWnd = new TrendWindow(*m_pRuns, this);
        ConnectTestRecordForm(*m_pTrendWnd);
        connect(m_pTrendWnd, &TrendWindow::ProcedureRequested, this,
                &CKestoDlg::OpenProcedureWindow);
        ShowRunRecord();
    }
    m_pTrendWnd->show();
    m_pTrendWnd->raise();
    m_pTrendWnd->activateWindow();
}
