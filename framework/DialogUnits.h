#pragma once
#include <QFont>
#include <QRect>

namespace framework {

// Converts dialog units to pixels for a font the way the dialog manager does: a horizontal unit
// is a quarter of the average width of the 52 Latin letters, a vertical unit an eighth of the
// font's height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

// The font every dialog of the program uses: a CJK-capable face at 9 points.
QFont DialogFont();

} // namespace framework
