/*
 * Turns mouse presses and the Up and Down keys into signed deltaPos signals, paced by a timer or
 * by the keyboard's own repeat. Begin records the held arrow, starts the clock and steps at once;
 * Step chooses the size from the time held; End clears the hold and stops the timer. A release,
 * disabling the control, or losing the mouse or the active window leads to End. m_held alone tells
 * whether a hold is on, so Step does nothing once it is None.
 */
#include "framework/UpDownControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace framework {

namespace {
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;
} // namespace

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    m_repeat.setInterval(kRepeatMs);
    connect(&m_repeat, &QTimer::timeout, this, &UpDownControl::Step);
}

int UpDownControl::AcceleratedStep(qint64 heldMs) {
    if (heldMs >= 5000)
        return 20;
    if (heldMs >= 2000)
        return 5;
    return 1;
}

void UpDownControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    // With an odd height the lower half takes the spare pixel: 15 splits into 7 and 8.
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const Arrow arrows[2] = {Arrow::Up, Arrow::Down};
    for (int i = 0; i < 2; ++i) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = halves[i];
        option.state |= QStyle::State_Raised;
        if (m_held == arrows[i])
            option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        option.rect = halves[i].adjusted(2, 1, -2, -1);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &option, &painter, this);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Cleared so that the mouse release, not a key release, ends this hold.
    m_heldByKey = false;
    Begin(event->position().y() < height() / 2.0 ? Arrow::Up : Arrow::Down);
}

void UpDownControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_heldByKey)
        End();
    QWidget::mouseReleaseEvent(event);
}

void UpDownControl::keyPressEvent(QKeyEvent* event) {
    const Arrow arrow = event->key() == Qt::Key_Up     ? Arrow::Up
                        : event->key() == Qt::Key_Down ? Arrow::Down
                                                       : Arrow::None;
    if (arrow == Arrow::None)
        return QWidget::keyPressEvent(event);
    if (event->isAutoRepeat() && m_held == arrow) {
        Step(); // the keyboard's own repeat paces the steps
        return;
    }
    m_heldByKey = true;
    Begin(arrow);
    // Begin has started the timer, which would add its own steps to those of the keyboard's
    // repeat.
    m_repeat.stop();
}

void UpDownControl::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && m_heldByKey &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        End();
    QWidget::keyReleaseEvent(event);
}

void UpDownControl::changeEvent(QEvent* event) {
    // A control disabled while an arrow is held must not go on stepping.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        End();
    QWidget::changeEvent(event);
}

bool UpDownControl::event(QEvent* event) {
    // A modal window (a message the step itself brought up, say) or another window taking the
    // mouse gets the release that would end the hold, so the hold ends here instead.
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
        End();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void UpDownControl::Begin(Arrow arrow) {
    // Set before the first step, because Step ignores a hold it does not see; the clock restarts
    // next so that this step has size 1.
    m_held = arrow;
    m_heldFor.start();
    update();
    Step();
    // The first step may have ended the hold already, by bringing up a modal window.
    if (m_held != Arrow::None)
        m_repeat.start(kFirstRepeatMs);
}

void UpDownControl::Step() {
    if (m_held == Arrow::None)
        return;
    // Shortens the first wait of 400 ms to 100 ms: a held mouse button steps at about 0, 400, 500,
    // 600 ms and so on.
    m_repeat.setInterval(kRepeatMs);
    const int magnitude = AcceleratedStep(m_heldFor.elapsed());
    emit deltaPos(m_held == Arrow::Up ? -magnitude : magnitude);
}

// May run with no hold on, as when a release follows a window change; it then only repaints.
void UpDownControl::End() {
    m_repeat.stop();
    m_held = Arrow::None;
    m_heldByKey = false;
    update();
}

} // namespace framework
