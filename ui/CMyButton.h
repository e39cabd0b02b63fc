#pragma once
#include "framework/Colour.h"

#include <QPushButton>
#include <QRect>
#include <string>

class QPainter;

// A push button that draws itself: a rounded rectangle in a chosen fill, a thin frame that turns
// white while the pointer is over it, a raised inner edge unless held down, a centred one-line
// caption in a chosen colour (grey when disabled) and a dotted focus rectangle. Clicks still
// reach the owner as clicked(), exactly as for a plain push button.
class CMyButton : public QPushButton {
    Q_OBJECT
public:
    explicit CMyButton(QWidget* parent = nullptr);
    ~CMyButton() override;

    // Sets the window text; the next drawing takes it as the caption.
    void SetText(const std::string& text);
    void SetTextColor(framework::ColorRef colour);
    void SetBkColor(framework::ColorRef colour);

    // Called once the object stands for the dialog's control: from then on the button draws
    // itself, whatever kind of button the dialog declared.
    virtual void PreSubclassWindow();

    int State() const { return m_nState; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawItem(QPainter& painter, const QRect& itemRect);
    void DrawButton(QPainter& painter);
    void StopTracking();

    int m_nState = 0; // 0 normal, 1 hover, 2 pressed, 3 disabled
    bool m_bTracking = false;
    std::string m_strText; // UTF-8; empty: the next drawing fetches the window text
    framework::ColorRef m_crText = framework::MakeRgb(0, 0, 0);
    framework::ColorRef m_crBk = framework::MakeRgb(243, 243, 243);
    framework::ColorRef m_crDisabledText;
    QRect m_rect;
    // Stands for the owner-draw bit of the window style: until it is set the button looks plain.
    bool m_bOwnerDraw = false;
};
