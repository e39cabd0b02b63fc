// A test is compared with the baseline of its own measuring point (the same label, the same
// voltage), never with another point's.
#include "history/TestComparisons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Checks which earlier measurement CompareTests picks as baseline and as previous test, using
// lists built in memory with no store. Each list runs oldest first, and the comparisons come back
// at the same positions, so a case names the one it judges by index. A table of cases covers the
// baseline; a separate test at the end covers the previous test. Resistances are chosen so that
// picking a wrong point gives a clearly different percentage.
constexpr double kMegohm = 1e6;

// A measurement of test `key` (empty: a test of one run) at `point` and `volts` (0: not known)
// with a corrected R at 1 min of `megohms`.
StoredTest Measured(const std::string& key, const std::string& point, double volts, double megohms,
                    bool marked = false) {
    // Gives each measurement its own id. A braced list is evaluated left to right, so ids rise
    // with age within one case.
    static std::int64_t id = 0;
    StoredTest test;
    test.id = ++id;
    // The step is 1 whatever the point, so in these cases it is the label and the voltage that set
    // points apart.
    if (!key.empty())
        test.place = MeasurementPlace{key, "motor-phases", 1, point};
    // With 0 the voltage stays unset, which differs from a known voltage of zero: two unset ones
    // do not match each other.
    if (volts > 0)
        test.conditions.testVolts = volts;
    test.figures.r1minCorrected = megohms * kMegohm;
    test.baselineMarked = marked;
    return test;
}

struct BaselineCase {
    const char* name;
    std::vector<StoredTest> tests;
    std::size_t judged;            // the test whose comparison is looked at
    std::optional<double> percent; // its change from its baseline; none: not compared
    // Both flags default to false and are written only where a case needs them; a case that sets
    // the second must also write out the first.
    bool baselineInUse = false;    // it is its point's baseline
    bool belowBaseline = false;    // flagged at the default share
};

// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const BaselineCase& c, std::ostream* os) {
    *os << c.name;
}

class PointBaseline : public ::testing::TestWithParam<BaselineCase> {};

TEST_P(PointBaseline, ComparesWithTheSamePointOnly) {
    const BaselineCase& c = GetParam();
    const Comparison comparison = CompareTests(c.tests, kDefaultBaselineShare).at(c.judged);
    EXPECT_EQ(comparison.baselineInUse, c.baselineInUse);
    EXPECT_EQ(comparison.belowBaseline, c.belowBaseline);
    // No percentage covers two situations: the test is its own point's baseline, or its point has
    // none. NoBaseline() must be true only in the second.
    if (!c.percent) {
        EXPECT_FALSE(comparison.fromBaseline);
        EXPECT_EQ(comparison.NoBaseline(), !c.baselineInUse);
        return;
    }
    ASSERT_TRUE(comparison.fromBaseline && comparison.fromBaseline->r1minPercent);
    // Expected values are rounded to two decimals, hence the tolerance.
    EXPECT_NEAR(*comparison.fromBaseline->r1minPercent, *c.percent, 0.01);
}

// Percentages are the change from the baseline's R: 460 against 450 at W-E gives 2.22, where the
// first test's U-E of 1000 would give -54. A fall to 200 from 450 is -55.56 and flagged; 380 from
// a marked 400 is -5 and not. Once a test is marked, a point it lacks has no baseline at all: V-E
// at 300 is not compared with the first test's 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointBaseline,
    ::testing::Values(
        BaselineCase{"ThePointOfTheFirstTest",
                     {Measured("a", "U-E", 500, 1000), Measured("a", "V-E", 500, 990),
                      Measured("a", "W-E", 500, 450), Measured("b", "U-E", 500, 1000),
                      Measured("b", "V-E", 500, 980), Measured("b", "W-E", 500, 460)},
                     5,
                     2.22},
        BaselineCase{"AFallAtItsOwnPointIsFlagged",
                     {Measured("a", "U-E", 500, 1000), Measured("a", "W-E", 500, 450),
                      Measured("b", "U-E", 500, 1000), Measured("b", "W-E", 500, 200)},
                     3,
                     -55.56,
                     false,
                     true},
        BaselineCase{"EachMeasurementOfTheBaselineIsItsPointsBaseline",
                     {Measured("a", "U-E", 500, 1000), Measured("a", "W-E", 500, 450)},
                     1,
                     std::nullopt,
                     true},
        BaselineCase{"AnotherPointIsNeverTheBaseline",
                     {Measured("a", "U-E", 500, 1000), Measured("b", "W-E", 500, 300)},
                     1,
                     std::nullopt},
        BaselineCase{"AnotherVoltageIsAnotherPoint",
                     {Measured("a", "U-E", 500, 1000), Measured("b", "U-E", 1000, 300)},
                     1,
                     std::nullopt},
        BaselineCase{"TheMarkedTestsMeasurementOfThePoint",
                     {Measured("a", "U-E", 500, 1000), Measured("b", "U-E", 500, 400, true),
                      Measured("c", "U-E", 500, 380)},
                     2,
                     -5.0},
        BaselineCase{"NotTheFirstTestWhenTheMarkedOneLacksThePoint",
                     {Measured("a", "U-E", 500, 1000), Measured("a", "V-E", 500, 1000),
                      Measured("b", "U-E", 500, 400, true), Measured("c", "V-E", 500, 300)},
                     3,
                     std::nullopt},
        BaselineCase{"TestsOfOneRunAtOneVoltage",
                     {Measured("", "", 500, 1000), Measured("", "", 500, 400)},
                     1,
                     -60.0,
                     false,
                     true},
        BaselineCase{"ATestOfOneRunIsNoPointOfATestOfSeveral",
                     {Measured("", "", 500, 1000), Measured("b", "U-E", 500, 400)},
                     1,
                     std::nullopt},
        BaselineCase{"AVoltageNotKnownMatchesNone",
                     {Measured("", "", 0, 1000), Measured("", "", 0, 400)},
                     1,
                     std::nullopt},
        BaselineCase{"TheBaselineOfAVoltageNotKnownIsItself",
                     {Measured("", "", 500, 1000), Measured("", "", 0, 400, true)},
                     1,
                     std::nullopt,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// The test before, too, is the one before at the same point.
TEST(PointBaseline, ThePreviousTestIsTheLastOneAtThePoint) {
    const std::vector<StoredTest> tests = {
        Measured("a", "U-E", 500, 1000), Measured("a", "W-E", 500, 450),
        Measured("b", "U-E", 500, 900), Measured("b", "W-E", 500, 500)};
    const std::vector<Comparison> comparisons = CompareTests(tests, kDefaultBaselineShare);
    // W-E of test b is set against W-E of test a: 500 from 450 is 11.11 percent up. The entry
    // right before it in the list, U-E at 900, would give about -44.
    ASSERT_TRUE(comparisons[3].fromPrevious && comparisons[3].fromPrevious->r1minPercent);
    EXPECT_NEAR(*comparisons[3].fromPrevious->r1minPercent, 11.11, 0.01);
    EXPECT_FALSE(comparisons[1].fromPrevious) << "W-E was not measured before";
}

} // namespace
