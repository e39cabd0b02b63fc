// The arithmetic behind the Trend window: values at the marks, the ratios and their grades.
#include "engine/OhmsText.h"
#include "engine/RunAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Readings every `interval` seconds from `interval` on, of a resistance given as a function.
std::vector<TimedReading> Series(double interval, double until,
                                 const std::function<double(double)>& ohms) {
    std::vector<TimedReading> readings;
    for (double t = interval; t <= until + 1e-9; t += interval)
        readings.push_back({t, ohms(t)});
    return readings;
}

// Log R straight in t: interpolation linear in log R is exact on it.
double Exponential(double t) {
    return 1e8 * std::exp(t / 300);
}

TEST(ResistanceAt, Cases) {
    const std::vector<TimedReading> readings = {
        {10, 1e9}, {20, 4e9}, {30, std::nullopt}, {40, 2e9}, {60, 8e9}, {61, 9e9},
    };
    struct Case {
        double seconds;
        double interval;
        std::optional<double> expected;
        const char* why;
    };
    const Case cases[] = {
        {15, 10, 2e9, "half way in log R is the geometric mean"},
        {12.5, 10, 1e9 * std::pow(4.0, 0.25), "a quarter of the way"},
        {20, 10, 4e9, "a reading at the moment itself"},
        {20.0005, 10, 4e9, "within a millisecond counts as at the moment"},
        {15, 4, std::nullopt, "neighbours more than two intervals apart"},
        {17, 4, std::nullopt, "near the one after, but more than two intervals apart"},
        {12, 6, 1e9 * std::pow(4.0, 0.2), "one came late: 8 s after, 10 s apart, interval 6"},
        {15, 5, 2e9, "one reading lost between them: two intervals apart"},
        {25, 10, std::nullopt, "the neighbour after is a gap"},
        {35, 10, std::nullopt, "the neighbour before is a gap"},
        {30, 10, std::nullopt, "the reading at the moment is a gap"},
        {50, 9, std::nullopt, "neighbours 10 s away on both sides, interval 9"},
        {5, 10, std::nullopt, "nothing before the first reading"},
        {62, 10, std::nullopt, "nothing after the last reading"},
        {60.5, 1, std::sqrt(8e9 * 9e9), "interval 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<double> value = ResistanceAt(readings, c.seconds, c.interval);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*value / *c.expected, 1.0, 1e-12);
        }
    }
}

TEST(ResistanceAt, NoReadingsGivesNothing) {
    EXPECT_EQ(ResistanceAt({}, 30, 1), std::nullopt);
}

TEST(AnalyseRun, ExactRatiosAtIntervalsOf1And7And60) {
    struct Case {
        double interval;
        bool shortMarks; // R15 and R30 can be had
    };
    for (const Case c : {Case{1, true}, Case{7, true}, Case{60, false}}) {
        SCOPED_TRACE(c.interval);
        const RunFigures figures = AnalyseRun(Series(c.interval, 720, Exponential), c.interval);
        ASSERT_TRUE(figures.r60 && figures.r600 && figures.pi);
        EXPECT_NEAR(*figures.r60 / Exponential(60), 1, 1e-12);
        EXPECT_NEAR(*figures.pi, std::exp(540.0 / 300), 1e-9);
        ASSERT_EQ(figures.dar.has_value(), c.shortMarks);
        ASSERT_EQ(figures.dar15.has_value(), c.shortMarks);
        ASSERT_EQ(figures.r15.has_value(), c.shortMarks);
        if (c.shortMarks) {
            EXPECT_NEAR(*figures.dar, std::exp(30.0 / 300), 1e-12);
            EXPECT_NEAR(*figures.dar15, std::exp(45.0 / 300), 1e-12);
        }
        EXPECT_FALSE(figures.piWaived);
    }
}

TEST(AnalyseRun, RatiosOfAPowerLawAtIntervalOne) {
    // Readings fall on every mark, so the ratios are exact whatever the curve.
    const auto power = [](double t) { return 2e8 * std::pow(t, 0.4); };
    const RunFigures figures = AnalyseRun(Series(1, 700, power), 1);
    ASSERT_TRUE(figures.dar && figures.pi);
    EXPECT_NEAR(*figures.dar, std::pow(2.0, 0.4), 1e-12);
    EXPECT_NEAR(*figures.pi, std::pow(10.0, 0.4), 1e-12);
}

TEST(AnalyseRun, MissingReadingsAndOverGaps) {
    std::vector<TimedReading> readings = Series(1, 700, Exponential);
    const auto at = [&](double t) -> TimedReading& { return readings[static_cast<size_t>(t) - 1]; };

    // A lost reading at 30 s: its neighbours one second away stand in for it, exactly here.
    std::vector<TimedReading> lost = readings;
    lost.erase(lost.begin() + 29);
    RunFigures figures = AnalyseRun(lost, 1);
    ASSERT_TRUE(figures.dar);
    EXPECT_NEAR(*figures.dar, std::exp(30.0 / 300), 1e-12);

    // Three lost around 30 s: no reading within one interval, so no R30 and no DAR, but R15 and
    // the PI stand.
    lost.erase(lost.begin() + 28, lost.begin() + 30);
    figures = AnalyseRun(lost, 1);
    EXPECT_FALSE(figures.r30);
    EXPECT_FALSE(figures.dar);
    EXPECT_TRUE(figures.dar15);
    EXPECT_TRUE(figures.pi);

    // OVER at 60 s: R60 is unknown, and with it both ratios.
    at(60).ohms.reset();
    figures = AnalyseRun(readings, 1);
    EXPECT_FALSE(figures.r60);
    EXPECT_FALSE(figures.dar);
    EXPECT_FALSE(figures.pi);
    EXPECT_TRUE(figures.r600);

    // OVER just before 10 min: no interpolation across it at 599.5 s, but 600 s itself stands.
    at(599).ohms.reset();
    EXPECT_FALSE(ResistanceAt(readings, 599.5, 1));
    EXPECT_TRUE(ResistanceAt(readings, 600, 1));
}

TEST(AnalyseRun, PiWaivedAbove5000Megohms) {
    const auto high = [](double t) { return 5.1e9 * std::exp(t / 3000); };
    const RunFigures figures = AnalyseRun(Series(1, 700, high), 1);
    EXPECT_TRUE(figures.piWaived);
    const RunFigures lower = AnalyseRun(Series(1, 700, Exponential), 1);
    EXPECT_FALSE(lower.piWaived);
}

TEST(Grades, EveryBoundary) {
    struct Case {
        double value;
        Grade pi;
        Grade dar;
    };
    const Case cases[] = {
        {0.5, Grade::Dangerous, Grade::Dangerous},
        {0.999, Grade::Dangerous, Grade::Dangerous},
        {1.0, Grade::Questionable, Grade::Questionable},
        {1.249, Grade::Questionable, Grade::Questionable},
        {1.25, Grade::Questionable, Grade::Good},
        {1.4, Grade::Questionable, Grade::Good},
        {1.6, Grade::Questionable, Grade::Good},
        {1.601, Grade::Questionable, Grade::Excellent},
        {1.999, Grade::Questionable, Grade::Excellent},
        {2.0, Grade::Good, Grade::Excellent},
        {4.0, Grade::Good, Grade::Excellent},
        {4.001, Grade::Excellent, Grade::Excellent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GradePolarisationIndex(c.value), c.pi);
        EXPECT_EQ(GradeAbsorptionRatio(c.value), c.dar);
    }
}

TEST(OhmsText, PrefixesAndRounding) {
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.50 Ω"},    {950, "950 Ω"},       {1000, "1.00 kΩ"},
        {12345, "12.3 kΩ"}, {999.7e3, "1.00 MΩ"}, {4.0712e9, "4.07 GΩ"},
        {12e12, "12.0 TΩ"}, {5e15, "5000 TΩ"},    {-2e6, "-2.00 MΩ"},
    };
    for (const auto& [ohms, text] : cases)
        EXPECT_EQ(OhmsText(ohms), text) << ohms;
}

} // namespace
