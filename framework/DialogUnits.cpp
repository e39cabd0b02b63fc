/*
 * Turns dialog units into pixels: the constructor measures a font once, and each conversion scales
 * by those two base values, a quarter horizontally and an eighth vertically.
 */
#include "framework/DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace framework {

namespace {
// Rounds like the platform's multiply-then-divide helper, so positions land on the same pixels.
int MulDivRound(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Division truncates, so half is added away from zero: 35 / 4 gives 9, -35 / 4 gives -9.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}
} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing 52 letters' advance by 26 gives twice the average width, then halving rounds up:
    // 390 gives 15, then 8.
    m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const {
    return MulDivRound(units, m_baseX, 4);
}

int DialogUnits::ToPixelsY(int units) const {
    return MulDivRound(units, m_baseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    // Sizes round separately from positions: at base 6, x 1 plus width 1 ends at 4, though 2 units
    // convert to 3.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

QFont DialogFont() {
    QFont font;
    // The captions are partly Chinese: prefer faces that carry both scripts.
    font.setFamilies(QStringList{QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                 QStringLiteral("SimSun")});
    font.setPointSize(9);
    return font;
}

} // namespace framework
