// Test intervals in calendar months: the same day and time of day, a month's last day where the
// month is shorter, leap years, and a change of summer time between.
#include "history/CalendarMonths.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

struct MonthsCase {
    const char* name;
    const char* zone;
    QDate from;
    int months;
    QDate expected; // at the same time of day
};

void PrintTo(const MonthsCase& c, std::ostream* out) {
    *out << c.name;
}

const MonthsCase kMonthsCases[] = {
    {"SameDayNextMonth", "UTC", {2024, 5, 14}, 1, {2024, 6, 14}},
    {"January31IntoALeapFebruary", "UTC", {2024, 1, 31}, 1, {2024, 2, 29}},
    {"January31IntoACommonFebruary", "UTC", {2023, 1, 31}, 1, {2023, 2, 28}},
    {"March31IntoApril", "UTC", {2024, 3, 31}, 1, {2024, 4, 30}},
    {"August31SixMonthsOn", "UTC", {2024, 8, 31}, 6, {2025, 2, 28}},
    {"LeapDayAYearOn", "UTC", {2024, 2, 29}, 12, {2025, 2, 28}},
    {"LeapDayFourYearsOn", "UTC", {2024, 2, 29}, 48, {2028, 2, 29}},
    {"February28StaysThe28th", "UTC", {2023, 2, 28}, 1, {2023, 3, 28}},
    {"OverTheYearsEnd", "UTC", {2024, 11, 30}, 3, {2025, 2, 28}},
    {"IntoSummerTime", "Europe/Helsinki", {2024, 3, 15}, 1, {2024, 4, 15}},
    {"OutOfSummerTime", "America/New_York", {2024, 10, 31}, 1, {2024, 11, 30}},
};

class CalendarMonths : public testing::TestWithParam<MonthsCase> {};

TEST_P(CalendarMonths, KeepTheDayAndTimeOrTakeTheMonthsLastDay) {
    const MonthsCase& c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    const QTime time(9, 15, 30, 250);
    const QDateTime from(c.from, time, zone);
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(
        AddCalendarMonths(from.toMSecsSinceEpoch(), c.months, zone), zone);
    EXPECT_EQ(due.date(), c.expected) << due.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(due.time(), time) << due.toString(Qt::ISODateWithMs).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dates, CalendarMonths, testing::ValuesIn(kMonthsCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
