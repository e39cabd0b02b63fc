/*
 * Checks how a received line becomes a token: unprintable bytes are dropped, letters raised to
 * capitals, a header up to its blank removed, and the rest given a type. The kept count is taken
 * before the header goes, so it can exceed the token's length.
 */
#include "engine/ReplyToken.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TokenCase {
    std::string line; // as received, ending with the CR that closed it
    const char* token;
    // Counts the closing CR and a header too: ":VOLT 500" gives 10 for the token "500".
    int kept;
    std::uint8_t type;
};

class ReplyTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ReplyTokenTest, FiltersRemovesHeaderAndTypes) {
    const TokenCase& c = GetParam();
    const ReplyToken token = ReadReplyToken(c.line.data(), static_cast<int>(c.line.size()));
    EXPECT_STREQ(token.text, c.token);
    EXPECT_EQ(token.keptCount, c.kept);
    EXPECT_EQ(token.type, c.type);
}

// The type is no proof that the text converts: "+" counts as an integer and "1.2.3" as a decimal.
// The string with a zero byte needs its length given, and its literal is split so that the digit
// is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyTokenTest,
    ::testing::Values(
        TokenCase{"0\r", "0", 2, kTokenInteger}, TokenCase{"1\r", "1", 2, kTokenInteger},
        TokenCase{"-12\r", "-12", 4, kTokenInteger},
        TokenCase{"500.2\r", "500.2", 6, kTokenDecimal},
        TokenCase{"2.500E+09\r", "2.500E+09", 10, kTokenExponent},
        TokenCase{"2.5e+09\r", "2.5E+09", 8, kTokenExponent},
        TokenCase{"auto\r", "AUTO", 5, kTokenText},
        TokenCase{"TELKOR,M1,S2,V3\r", "TELKOR,M1,S2,V3", 16, kTokenText},
        TokenCase{"\r", "", 1, kTokenEmpty}, TokenCase{"\x01\x7f\xff\r", "", 1, kTokenEmpty},
        TokenCase{std::string("5\0\x80"
                              "0\r",
                              5),
                  "50", 3, kTokenInteger},
        TokenCase{":VOLT 500\r", "500", 10, kTokenInteger},
        TokenCase{":STAT 0\r", "0", 8, kTokenInteger},
        TokenCase{"*IDN TELKOR,A,B,C\r", "TELKOR,A,B,C", 18, kTokenText},
        TokenCase{":NOBLANK\r", ":NOBLANK", 9, kTokenInteger},
        TokenCase{":HEAD \r", "", 7, kTokenEmpty}, TokenCase{"1.2.3\r", "1.2.3", 6, kTokenDecimal},
        TokenCase{"+\r", "+", 2, kTokenInteger}, TokenCase{"OVER\r", "OVER", 5, kTokenText}));

// The 301 kept bytes would wrap to 45 in one byte, so the count stops at 255, which therefore
// means 255 or more.
TEST(ReplyTokenLimits, LongTokenKeepsItsBeginningAndCountStopsAtAByte) {
    const std::string line = std::string(300, '7') + "\r";
    const ReplyToken token = ReadReplyToken(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(token.text), std::string(kTokenSize - 1, '7'));
    EXPECT_EQ(token.keptCount, 255);
    EXPECT_EQ(token.type, kTokenInteger);
}

TEST(ReplyTokenLimits, ValueAfterAHeaderKeepsAtMost47Characters) {
    const std::string line = ":RES " + std::string(60, 'A') + "\r";
    const ReplyToken token = ReadReplyToken(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(token.text), std::string(kHeaderValueMax, 'A'));
}

} // namespace
