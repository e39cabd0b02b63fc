/*
 * Checks the conversions between text and numbers: parsing accepts a text only as a whole and
 * gives nullopt otherwise, and formatting yields fixed or exponent notation with a given number of
 * decimals.
 */
#include "sim/NumberText.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(NumberText, ParsesWholeDecimalNumbersOnly) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"10.000E+06", 10e6},
        {"0.0", 0.0},
        {"0.00", 0.0},
        {"+1.5", 1.5},
        {"-2", -2.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"", std::nullopt},
        {"1.5X", std::nullopt},
        {"X1", std::nullopt},
        {" 1", std::nullopt},
        {"+-1", std::nullopt},
        {"INF", std::nullopt},
        {"NAN", std::nullopt},
        {"1E+999", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNumber(c.text), c.value);
    }
}

// Goes through text because -0.0 == 0.0 holds for doubles; a kept sign would show up as "-0.00".
TEST(NumberText, NegativeZeroReadsAsPlainZero) {
    EXPECT_EQ(FormatFixed(ParseNumber("-0.0").value(), 2), "0.00");
}

TEST(NumberText, ParsesWholeIntegersOnly) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"500", 500},
        {"+25", 25},
        {"-3", -3},
        {"500.0", std::nullopt},
        {"", std::nullopt},
        {"5 ", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInteger(c.text), c.value);
    }
}

TEST(NumberText, FormatsLikePrintf) {
    // 500.25 is exact in binary, so it is a true tie and goes to the even digit: 500.2, not 500.3.
    EXPECT_EQ(FormatFixed(500.25, 1), "500.2");
    EXPECT_EQ(FormatFixed(1000, 1), "1000.0");
    EXPECT_EQ(FormatExponent(2.5e9, 3), "2.500E+09");
    EXPECT_EQ(FormatExponent(0, 3), "0.000E+00");
}

} // namespace
} // namespace sim
