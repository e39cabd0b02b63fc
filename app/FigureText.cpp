/*
 * Turns the figures and times of a test into display text, with one shared dash wherever an
 * optional figure holds no value.
 */
#include "app/FigureText.h"

#include "engine/OhmsText.h"

#include <QDateTime>
#include <cmath>

QString NoFigure() {
    return QStringLiteral("—");
}

QString OhmsFigure(const std::optional<double>& ohms) {
    return ohms ? QString::fromStdString(OhmsText(*ohms)) : NoFigure();
}

QString RatioFigure(const std::optional<double>& ratio, const RatioScale& scale) {
    return ratio ? QString::fromStdString(scale.text(*ratio)) : NoFigure();
}

QString RatioFigure(const std::optional<double>& ratio, double limit) {
    return ratio ? QString::fromStdString(RatioText(*ratio, {&limit, 1})) : NoFigure();
}

QString PercentFigure(const std::optional<double>& percent) {
    if (!percent)
        return NoFigure();
    // The sign is written apart from the digits, as a true minus rather than a hyphen: -40 gives
    // "40.0" here and "−40.0 %" below.
    const QString number = QString::number(std::abs(*percent), 'f', 1);
    return (*percent < 0 ? QStringLiteral("−") : QStringLiteral("+")) + number +
           QStringLiteral(" %");
}

QString UnitFigure(const std::optional<double>& value, const QString& unit) {
    // Six significant digits, without trailing zeros: 1000 stays "1000", while 1234567 would turn
    // into "1.23457e+06".
    return value ? QString::number(*value, 'g', 6) + u' ' + unit : NoFigure();
}

QString DateTimeFigure(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString DateFigure(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("yyyy-MM-dd"));
}
