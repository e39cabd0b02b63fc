/*
 * Runs a table of typed lines through ReadTypedAnswer, each with the label of the point in
 * question, and compares the result with GoOn, AskAgain or Abort. Every row becomes a test of its
 * own, so one wrong answer does not hide the others.
 */
#include "cli/TypedAnswer.h"

#include <gtest/gtest.h>

namespace {

struct TypedCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold no spaces or
    // dashes.
    const char* name;
    const char* line;
    const char* point;
    TypedAnswer answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedCase; without it a failure would show the row's raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedAnswerRule : public ::testing::TestWithParam<TypedCase> {};

// Only an explicit word starts a step; what is missing or not understood never does.
TEST_P(TypedAnswerRule, StartsOnlyOnAnExplicitWord) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(ReadTypedAnswer(c.line, c.point), c.answer);
}

// Abort words outrank the label: "n" for the point "N" matches it but for case, yet gives Abort.
// Blank input never matches a blank label, so " " against "  " asks again.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedAnswerRule,
    ::testing::Values(TypedCase{"Y", "y", "U-E", TypedAnswer::GoOn},
                      TypedCase{"YesInCapitals", "YES", "U-E", TypedAnswer::GoOn},
                      TypedCase{"TheLabel", "U-E", "U-E", TypedAnswer::GoOn},
                      TypedCase{"TheLabelInOtherCaseWithSpaces", "  u-e\r", "U-E",
                                TypedAnswer::GoOn},
                      TypedCase{"AnotherPointsLabel", "V-E", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"PartOfTheLabel", "U", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"EmptyLine", "", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"OnlySpaces", " \t ", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"EmptyLineForABlankLabel", "", "", TypedAnswer::AskAgain},
                      TypedCase{"SpacesForALabelOfSpaces", " ", "  ", TypedAnswer::AskAgain},
                      TypedCase{"Unknown", "x", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"Stop", "stop", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"YesWithMore", "yes please", "U-E", TypedAnswer::AskAgain},
                      TypedCase{"Q", "q", "U-E", TypedAnswer::Abort},
                      TypedCase{"CapitalQ", "Q", "U-E", TypedAnswer::Abort},
                      TypedCase{"N", "N", "U-E", TypedAnswer::Abort},
                      TypedCase{"No", "No", "U-E", TypedAnswer::Abort},
                      TypedCase{"AbortInCapitals", " ABORT ", "U-E", TypedAnswer::Abort},
                      TypedCase{"AnAbortWordThatIsAlsoTheLabel", "n", "N", TypedAnswer::Abort}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
