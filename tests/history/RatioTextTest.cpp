// Ratios written with the precision their limits need: two decimals, more where rounding would
// carry the value onto a limit or across it.
#include "history/RatioText.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// One row of the table: value goes through the text of scale, and the result must equal text
// character for character, trailing zeros included.
struct RatioCase {
    const char* name;
    RatioScale scale;
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RatioCase. A failure then shows the case's name instead of raw bytes.
void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << c.name;
}

class RatioTextOf : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RatioTextOf, KeepsTheSideOfEveryLimit) {
    EXPECT_EQ(GetParam().scale.text(GetParam().value), GetParam().text);
}

// Take 1.99996 against the limit 2.0: two, three and four decimals all round to 2, so five are
// expected. At six decimals 1.99999999 would still round to 2.000000, so there the last digit
// stays on the value's side. 2.4951 crosses no limit and is simply rounded to 2.50.
INSTANTIATE_TEST_SUITE_P(
    Cases, RatioTextOf,
    ::testing::Values(RatioCase{"PiFarFromAnyLimit", kPiRatio, 3.14159, "3.14"},
                      RatioCase{"PiOnTheMinimum", kPiRatio, 2.0, "2.00"},
                      RatioCase{"PiJustBelowTheMinimum", kPiRatio, 1.9951, "1.995"},
                      RatioCase{"PiBelowTheMinimumByLess", kPiRatio, 1.99996, "1.99996"},
                      RatioCase{"PiJustAboveTheMinimum", kPiRatio, 2.004, "2.004"},
                      RatioCase{"PiJustBelowClassAsMinimum", kPiRatio, 1.4999, "1.4999"},
                      RatioCase{"PiJustBelowQuestionable", kPiRatio, 0.9996, "0.9996"},
                      RatioCase{"PiJustAboveExcellent", kPiRatio, 4.0004, "4.0004"},
                      RatioCase{"PiRoundedUpFarFromALimit", kPiRatio, 2.4951, "2.50"},
                      RatioCase{"PiCloserThanSixDecimalsBelow", kPiRatio, 1.99999999, "1.999999"},
                      RatioCase{"PiCloserThanSixDecimalsAbove", kPiRatio, 2.00000001, "2.000001"},
                      RatioCase{"DarFarFromAnyLimit", kDarRatio, 1.3333, "1.33"},
                      RatioCase{"DarJustBelowGood", kDarRatio, 1.2496, "1.2496"},
                      RatioCase{"DarJustAboveExcellent", kDarRatio, 1.6004, "1.6004"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RatioText, AGivenLimitIsKeptAndNoLimitsMeanTwoDecimals) {
    const std::array limit = {2.0};
    EXPECT_EQ(RatioText(2.001, limit), "2.001");
    EXPECT_EQ(RatioText(1.999, limit), "1.999");
    // With no limit to cross, the value that kept three decimals above is rounded to two.
    EXPECT_EQ(RatioText(1.999, {}), "2.00");
}

} // namespace
