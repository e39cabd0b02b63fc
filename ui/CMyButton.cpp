#include "ui/CMyButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

namespace {

using framework::ColorRef;
using framework::MakeRgb;

enum VisualState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

constexpr ColorRef kRestingFrame = MakeRgb(192, 192, 192);
constexpr ColorRef kHoverFrame = MakeRgb(255, 255, 255);
constexpr ColorRef kEdgeLight = MakeRgb(255, 255, 255);
constexpr ColorRef kEdgeShadow = MakeRgb(160, 160, 160);

QColor ToQColor(ColorRef colour) {
    return QColor(int(framework::RedOf(colour)), int(framework::GreenOf(colour)),
                  int(framework::BlueOf(colour)));
}

ColorRef ToColorRef(const QColor& colour) {
    return MakeRgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue()));
}

// Filled with the brush, outlined with the pen on the outermost pixels of `bounds`. A 5 x 5 corner
// ellipse rasterises to a two-pixel diagonal; Qt's own rounded rectangle comes out lopsided at
// that size without antialiasing, so the outline runs through the pixel centres directly.
void DrawRoundRect(QPainter& painter, const QRect& bounds) {
    const int left = bounds.left();
    const int top = bounds.top();
    const int right = bounds.right();
    const int bottom = bounds.bottom();
    painter.drawPolygon(
        QPolygon({QPoint(left + 2, top), QPoint(right - 2, top), QPoint(right, top + 2),
                  QPoint(right, bottom - 2), QPoint(right - 2, bottom), QPoint(left + 2, bottom),
                  QPoint(left, bottom - 2), QPoint(left, top + 2)}));
}

// The raised inner border of a 3D control: light on the left and top, shadow on the right and
// bottom, the shadow drawn last so that it owns the two corners where they meet.
void DrawRaisedInnerEdge(QPainter& painter, const QRect& bounds) {
    painter.setPen(ToQColor(kEdgeLight));
    painter.drawLine(bounds.topLeft(), bounds.bottomLeft());
    painter.drawLine(bounds.topLeft(), bounds.topRight());
    painter.setPen(ToQColor(kEdgeShadow));
    painter.drawLine(bounds.topRight(), bounds.bottomRight());
    painter.drawLine(bounds.bottomLeft(), bounds.bottomRight());
}

// Inverts every other pixel of the border of `bounds`, so the dots show on any fill. Each pixel is
// listed once: inverting one twice would erase it.
void DrawFocusRect(QPainter& painter, const QRect& bounds) {
    if (!bounds.isValid())
        return;
    QPolygon dots;
    const auto dot = [&](int x, int y) {
        if ((x - bounds.left() + y - bounds.top()) % 2 == 0)
            dots.append(QPoint(x, y));
    };
    for (int x = bounds.left(); x <= bounds.right(); ++x) {
        dot(x, bounds.top());
        if (bounds.bottom() != bounds.top())
            dot(x, bounds.bottom());
    }
    for (int y = bounds.top() + 1; y < bounds.bottom(); ++y) {
        dot(bounds.left(), y);
        if (bounds.right() != bounds.left())
            dot(bounds.right(), y);
    }
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    painter.drawPoints(dots);
}

} // namespace

CMyButton::CMyButton(QWidget* parent)
    : QPushButton(parent),
      // The grey of a disabled button's caption: the disabled button-text role of the palette.
      m_crDisabledText(
          ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText))) {
    // Hover follows every pointer move over the button, not only moves with a button held.
    setMouseTracking(true);
}

// QWidget's destructor gives up the pointer grab if this button still holds it.
CMyButton::~CMyButton() = default;

void CMyButton::SetText(const std::string& text) {
    m_strText.clear();
    setText(QString::fromStdString(text));
    // Qt skips the repaint when the window text is unchanged, but the caption must be re-fetched.
    update();
}

void CMyButton::SetTextColor(ColorRef colour) {
    m_crText = colour;
    update();
}

void CMyButton::SetBkColor(ColorRef colour) {
    m_crBk = colour;
    update();
}

void CMyButton::PreSubclassWindow() {
    m_bOwnerDraw = true;
    update();
}

bool CMyButton::event(QEvent* event) {
    // While tracking, the grab sends every mouse event of the application here. A disabled or
    // hidden button no longer takes mouse input and would swallow them, and a window that lost
    // activation (a message box, another program) should have the pointer from its first event.
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled())
            StopTracking();
        break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        StopTracking();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void CMyButton::paintEvent(QPaintEvent* event) {
    if (!m_bOwnerDraw) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    DrawItem(painter, rect());
}

void CMyButton::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bTracking || QWidget::mouseGrabber() != this) {
        m_bTracking = true;
        grabMouse();
        m_nState = kHover;
        update();
    } else if (!m_rect.contains(event->position().toPoint())) {
        StopTracking();
    }
    QPushButton::mouseMoveEvent(event);
}

void CMyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nState = kPressed;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void CMyButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nState = kHover;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}

void CMyButton::DrawItem(QPainter& painter, const QRect& itemRect) {
    m_rect = itemRect;
    if (m_strText.empty())
        m_strText = text().toStdString();
    // The pen and brush of this drawing go with it.
    painter.save();
    DrawButton(painter);
    painter.restore();
}

void CMyButton::DrawButton(QPainter& painter) {
    // A re-enabled button comes back normal, whatever it showed before it was disabled.
    if (m_nState == kDisabled)
        m_nState = kNormal;
    if (!isEnabled())
        m_nState = kDisabled;

    const ColorRef frame = m_nState == kHover      ? kHoverFrame
                           : m_nState == kDisabled ? m_crBk
                                                   : kRestingFrame;
    const ColorRef caption = m_nState == kDisabled ? m_crDisabledText : m_crText;

    // Pixel-exact outlines, as the platform draws them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(ToQColor(m_crBk));
    painter.setPen(QPen(ToQColor(frame), 1));
    DrawRoundRect(painter, m_rect);

    // Held down, the button looks flat; the caption stays where it is.
    if (m_nState != kPressed)
        DrawRaisedInnerEdge(painter, m_rect.adjusted(2, 1, 0, 0));

    painter.setPen(ToQColor(caption));
    painter.setBackgroundMode(Qt::TransparentMode);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QString shown = painter.fontMetrics().elidedText(
        QString::fromStdString(m_strText), Qt::ElideRight, m_rect.width(), Qt::TextShowMnemonic);
    painter.drawText(m_rect, flags, shown);

    if (hasFocus())
        DrawFocusRect(painter, m_rect.adjusted(3, 2, -3, -2));
}

void CMyButton::StopTracking() {
    m_bTracking = false;
    releaseMouse(); // only gives the grab up if this button holds it
    m_nState = kNormal;
    update();
}
