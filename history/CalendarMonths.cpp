#include "history/CalendarMonths.h"

#include <QDateTime>

std::int64_t AddCalendarMonths(std::int64_t fromWallMs, int months, const QTimeZone& zone) {
    // QDate::addMonths keeps the day, or takes the month's last where it has fewer.
    return QDateTime::fromMSecsSinceEpoch(fromWallMs, zone).addMonths(months).toMSecsSinceEpoch();
}
