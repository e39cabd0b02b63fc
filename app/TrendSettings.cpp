/*
 * Reads and writes the window's settings through a short-lived QSettings made for each call.
 */
#include "app/TrendSettings.h"

#include <QSettings>
#include <QString>

namespace trend_settings {

namespace {

const QString kShowAtStart = QStringLiteral("trend/showAtStart");
const QString kDarFrom15s = QStringLiteral("trend/darFrom15s");
const QString kGeometry = QStringLiteral("trend/geometry");

// QSettings cannot be copied; returning it unnamed builds it in the caller's place.
QSettings Store() {
    return QSettings(QStringLiteral("Kesto"), QStringLiteral("Kesto"));
}

} // namespace

bool ShowAtStart() {
    return Store().value(kShowAtStart, false).toBool();
}

void SetShowAtStart(bool show) {
    Store().setValue(kShowAtStart, show);
}

bool DarFrom15s() {
    return Store().value(kDarFrom15s, false).toBool();
}

void SetDarFrom15s(bool show) {
    Store().setValue(kDarFrom15s, show);
}

// Empty when nothing is stored, which restoreGeometry refuses, so the window takes its default
// size.
QByteArray Geometry() {
    return Store().value(kGeometry).toByteArray();
}

void SetGeometry(const QByteArray& geometry) {
    Store().setValue(kGeometry, geometry);
}

} // namespace trend_settings
