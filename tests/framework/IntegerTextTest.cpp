/*
 * Checks which texts ParseDialogInteger reads as an integer and how the two refusal messages are
 * worded. Blanks and tabs around the number are ignored and one sign may precede it, but a signed
 * zero is refused although "0" and "00" are read. The value must fit an int.
 */
#include "framework/IntegerText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    // Empty means refused, which keeps a refusal apart from a valid 0.
    std::optional<int> value;
};

class IntegerTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(IntegerTextTest, ReadsLikeTheIntervalBox) {
    EXPECT_EQ(framework::ParseDialogInteger(GetParam().text), GetParam().value)
        << "text: [" << GetParam().text << "]";
}

// -2147483647 - 1 spells the smallest int, because 2147483648 is too large for an int before the
// minus applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerTextTest,
    ::testing::Values(Case{"1", 1}, Case{"9999", 9999}, Case{"  42\t ", 42}, Case{"\t-7", -7},
                      Case{"+15", 15}, Case{"0", 0}, Case{"00", 0}, Case{" 0 ", 0},
                      Case{"-0", std::nullopt}, Case{"+0", std::nullopt}, Case{"", std::nullopt},
                      Case{"   ", std::nullopt}, Case{"12a", std::nullopt},
                      Case{"1 2", std::nullopt}, Case{"1.5", std::nullopt},
                      Case{"abc", std::nullopt}, Case{"-", std::nullopt},
                      Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
                      Case{"2147483648", std::nullopt}, Case{"99999999999999", std::nullopt},
                      // Only the first 31 characters are read: the 32nd cannot spoil it.
                      Case{"5                             x", std::nullopt},
                      Case{"5                              x", 5}));

TEST(IntegerTextMessages, AreTheBoxsOwnTexts) {
    EXPECT_EQ(framework::NotAnIntegerMessage(), "请键入一个整数。");
    EXPECT_EQ(framework::IntegerRangeMessage(1, 9999), "“请填入一个在1和9999之间的整数。”");
}

} // namespace
