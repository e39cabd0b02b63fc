/*
 * Checks the number functions behind the boxes and arrows directly, with no window. ReadNumber
 * turns text into a double, DisplayNumber writes a value in the format of its band and gives the
 * scale that goes with it, and StepNumber and StepInterval move a value by an arrow's delta, where
 * a negative delta means up.
 */
#include "engine/SettingSteps.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* text;
    double value;
};

// The longest plain decimal at the start counts and the rest is ignored, so 1e and 1e+ read as 1
// and 1,5 stops at the comma. No number at all gives 0. The C library's strtod would also accept
// 0x10, inf and nan; here these read as 0.
TEST(ReadNumber, ReadsTheNumberAtTheStartOfTheText) {
    const ReadCase cases[] = {
        {"12.5", 12.5},    {"  -3.25xyz", -3.25},
        {"\t7", 7},        {"+.5", 0.5},
        {"5.", 5},         {"1e3", 1000},
        {"2.5E-1s", 0.25}, {"1e", 1},
        {"1e+", 1},        {"", 0},
        {"abc", 0},        {".", 0},
        {"-", 0},          {"0x10", 0},
        {"inf", 0},        {"nan", 0},
        {"- 5", 0},        {"1,5", 1},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

// Infinity lies above every top, so a range check refuses such text without a case of its own.
TEST(ReadNumber, ANumberTooLargeForADoubleIsInfinite) {
    EXPECT_TRUE(std::isinf(ReadNumber("1e999")));
    EXPECT_LT(ReadNumber("-1e999"), 0);
}

struct DisplayCase {
    StepDisplay display;
    double value;
    const char* text;
    int scale;
};

// The scale counts hundredths per step: 10 means steps of 0.1 and 1000 means steps of 10. Limits
// change band at 100, 1000 and 10000, times at 10 and 100. From 10000 a limit is shown to the
// nearest ten, so 12344.9 gives 12340 and 12345 gives 12350. Halves round up, as 1234.5 to 1235
// shows.
TEST(DisplayNumber, WritesEachBandInItsFormatAndGivesItsScale) {
    const DisplayCase cases[] = {
        {StepDisplay::Limit, 0, "0.00", 1},           {StepDisplay::Limit, 99.5, "99.50", 1},
        {StepDisplay::Limit, 100, "100.0", 10},       {StepDisplay::Limit, 999.94, "999.9", 10},
        {StepDisplay::Limit, 1000, "1000", 100},      {StepDisplay::Limit, 1234.5, "1235", 100},
        {StepDisplay::Limit, 9999.4, "9999", 100},    {StepDisplay::Limit, 10000, "10000", 1000},
        {StepDisplay::Limit, 12345, "12350", 1000},   {StepDisplay::Limit, 12344.9, "12340", 1000},
        {StepDisplay::Limit, 100000, "100000", 1000}, {StepDisplay::Time, 0.05, "0.05", 1},
        {StepDisplay::Time, 9.5, "9.50", 1},          {StepDisplay::Time, 10, "10.0", 10},
        {StepDisplay::Time, 99.9, "99.9", 10},        {StepDisplay::Time, 100, "100", 100},
        {StepDisplay::Time, 998.6, "999", 100},       {StepDisplay::Hundredths, 0.5, "0.50", 1},
        {StepDisplay::Hundredths, 1, "1.00", 1},
    };
    for (const DisplayCase& c : cases) {
        const SteppedNumber shown = DisplayNumber(c.display, c.value);
        EXPECT_EQ(shown.text, c.text) << c.value;
        EXPECT_EQ(shown.scale, c.scale) << c.value;
    }
}

TEST(StepNumber, TheGapRuleKeepsTimesAtZeroOrFromAFiftieth) {
    // 0.03 goes up to 0.04, inside the gap, and is lifted to 0.05; going down it reaches 0.02 and
    // drops to 0.
    EXPECT_EQ(StepNumber(kTimeSteps, 0.03, -1, 1).text, "0.05");
    EXPECT_EQ(StepNumber(kTimeSteps, 0.03, 1, 1).text, "0.00");
    // A step that lands a hair below 0.05 in binary still shows 0.05 and stays there.
    EXPECT_EQ(StepNumber(kTimeSteps, 0.06, 1, 1).text, "0.05");
    // Limits know no gap.
    EXPECT_EQ(StepNumber(kLimitSteps, 0.00, -1, 1).text, "0.01");
}

TEST(StepInterval, NumbersAtTheEndsOfTheIntegerRangeWrapWithoutOverflow) {
    // A held delta of 5 moves the interval by ten, so plain int addition to INT_MAX would
    // overflow, which is undefined in C++.
    EXPECT_EQ(StepInterval(INT_MAX, -5), 1);
    EXPECT_EQ(StepInterval(INT_MIN, 5), 9999);
    EXPECT_EQ(StepInterval(INT_MIN, -1), 1);
}

} // namespace
