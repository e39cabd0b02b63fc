/*
 * Fixes the numbers by which commands are known. ClassifyCommand drops the first character and
 * looks the rest up as a whole; the place of the match is the kind, and 90 means no match. Names 0
 * to 44 are long forms and 45 to 89 their short forms, so both halves must keep the same order.
 */
#include "engine/ReplyKinds.h"
#include "engine/Format.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* typed;
    int kind;
};

class ClassifyTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifyTest, TypedCommandYieldsItsKind) {
    std::string command = GetParam().typed;
    MakeUpper(command);
    EXPECT_EQ(ClassifyCommand(command), GetParam().kind) << GetParam().typed;
}

// ":STATE?" gives 2 and ":STAT?" 2 + 45 = 47. "IDN?" stands at both 44 and 89, and the lower wins.
// Typed without a lead character it becomes "DN?" and yields 90, as do a trailing blank and a
// parameter.
INSTANTIATE_TEST_SUITE_P(
    Examples, ClassifyTest,
    ::testing::Values(Case{":STAT?", 47}, Case{":stat?", 47}, Case{":STATE?", 2}, Case{"*IDN?", 44},
                      Case{":IDN?", 44}, Case{":STOP", 1}, Case{":VOLT?", 53},
                      Case{":VOLTAGE 500", 90}, Case{":DOUBLE?", 90}, Case{":HEADER ON", 90},
                      Case{":ILOCK", 90}, Case{"IDN?", 90}, Case{"", 90}, Case{":START", 0},
                      Case{":STAR", 45}, Case{":RRES?", 50}, Case{":RRESULT?", 5}, Case{":CLE", 51},
                      Case{":VMON?", 52}, Case{":OUT?", 32}, Case{":TEMPRATURE?", 33},
                      Case{":TEMP?", 78}, Case{":SFR?", 87}, Case{"?IDN?", 44}, Case{":", 90},
                      Case{":idn? ", 90}));

TEST(ReplyKinds, ShortFormsFollowTheirLongFormsInOrder) {
    EXPECT_STREQ(ReplyKindName(0), "START");
    EXPECT_STREQ(ReplyKindName(44), "IDN?");
    EXPECT_STREQ(ReplyKindName(45), "STAR");
    EXPECT_STREQ(ReplyKindName(89), "IDN?");
    EXPECT_STREQ(ReplyKindName(90), "");
    // Every short form begins like its long form, except where both read alike.
    for (int kind = 0; kind < 45; ++kind) {
        const std::string longForm = ReplyKindName(kind);
        const std::string shortForm = ReplyKindName(kind + 45);
        // "STAT?" is compared as "STAT", because in "STATE?" the question mark comes later.
        EXPECT_EQ(longForm.compare(0, shortForm.size() - (shortForm.back() == '?'), shortForm, 0,
                                   shortForm.size() - (shortForm.back() == '?')),
                  0)
            << longForm << " / " << shortForm;
    }
}

} // namespace
