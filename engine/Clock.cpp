/*
 * Supplies the time through replaceable functions kept in one static object. It is filled with the
 * real clocks on first use, and GetClocks returns a reference, so clocks assigned there serve the
 * later calls.
 */
#include "engine/Clock.h"

#include <QDateTime>

namespace {

LocalTime RealNow() {
    // Date and time come from one reading, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return LocalTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

} // namespace

Clocks RealClocks() {
    return Clocks{RealNow, [] { return std::chrono::steady_clock::now().time_since_epoch(); },
                  [] { return std::chrono::system_clock::now(); }};
}

Clocks& GetClocks() {
    static Clocks clocks = RealClocks();
    return clocks;
}

LocalTime Now() {
    return GetClocks().now();
}

std::chrono::nanoseconds MonotonicNow() {
    return GetClocks().monotonic();
}

std::chrono::system_clock::time_point WallClockNow() {
    return GetClocks().wallClock();
}
