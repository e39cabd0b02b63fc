#pragma once
#include <QTimeZone>
#include <cstdint>

// The calendar arithmetic of test intervals, which are kept in whole months.

// The time `months` calendar months after `fromWallMs` on the calendar of `zone`: the same day of
// the month and time of day, or the month's last day where the month is shorter (31 January and
// one month: 28 February, or 29 in a leap year).
std::int64_t AddCalendarMonths(std::int64_t fromWallMs, int months, const QTimeZone& zone);
