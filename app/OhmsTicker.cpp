/*
 * Labels a logarithmic resistance axis and picks its ticks; createTickVector sets the mode that
 * getSubTickCount reads, so it must run first.
 */
#include "app/OhmsTicker.h"

#include "engine/OhmsText.h"

#include <cmath>

QString OhmsTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(OhmsText(tick));
}

QVector<double> OhmsTicker::createTickVector(double tickStep, const QCPRange& range) {
    m_fine = range.lower > 0 && range.upper / range.lower < kFineBelowRatio;
    if (!m_fine)
        return QCPAxisTickerLog::createTickVector(tickStep, range);
    QVector<double> ticks;
    // Starts at the decade at or below the lower end: 3e6 starts at 1e6 and gives 1e6, 2e6, 5e6.
    for (double decade = std::pow(10, std::floor(std::log10(range.lower))); decade <= range.upper;
         decade *= 10)
        for (const double step : {1.0, 2.0, 5.0})
            ticks.push_back(decade * step);
    return ticks;
}

int OhmsTicker::getSubTickCount(double tickStep) {
    return m_fine ? 0 : QCPAxisTickerLog::getSubTickCount(tickStep);
}
