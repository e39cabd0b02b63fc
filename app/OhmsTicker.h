#pragma once
#include <qcustomplot.h>

// Resistance ticks in kΩ, MΩ, GΩ and TΩ rather than powers of ten, for a logarithmic axis. A view
// of less than two decades gets labels at 1, 2 and 5 of each decade, so that it never shows only
// one or two.
class OhmsTicker : public QCPAxisTickerLog {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;

private:
    static constexpr double kFineBelowRatio = 100;
    bool m_fine = false;
};
