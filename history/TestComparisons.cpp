#include "history/TestComparisons.h"

#include <algorithm>

namespace {

TrendFigures TrendOf(const StoredTest& test) {
    return {test.figures.r1minCorrected, test.figures.pi};
}

// Whether two tests measured the same point at the same voltage; a voltage not known matches
// none.
bool SamePoint(const StoredTest& a, const StoredTest& b) {
    const std::string& pointA = a.place ? a.place->point : std::string();
    const std::string& pointB = b.place ? b.place->point : std::string();
    return pointA == pointB && a.conditions.testVolts && b.conditions.testVolts &&
           *a.conditions.testVolts == *b.conditions.testVolts;
}

// Whether the tests at two indexes are measurements of one test: a test of one run is a test of
// its own.
bool SameTest(const std::vector<StoredTest>& tests, std::size_t a, std::size_t b) {
    if (tests[a].place && tests[b].place)
        return tests[a].place->testKey == tests[b].place->testKey;
    return a == b;
}

} // namespace

std::vector<Comparison> CompareTests(const std::vector<StoredTest>& tests, double share) {
    std::vector<Comparison> comparisons;
    if (tests.empty())
        return comparisons;
    const auto marked = std::ranges::find_if(tests, &StoredTest::baselineMarked);
    const std::size_t baselineTest = marked != tests.end() ? marked - tests.begin() : 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const StoredTest& test = tests[i];
        // The baseline test's first measurement of this point; a measurement of the baseline test
        // is its own where none before it has its point.
        std::optional<std::size_t> base;
        for (std::size_t n = 0; n < tests.size() && !base; ++n)
            if (SameTest(tests, n, baselineTest) && (n == i || SamePoint(tests[n], test)))
                base = n;
        std::optional<std::size_t> previous;
        for (std::size_t n = i; n-- > 0 && !previous;)
            if (!SameTest(tests, n, i) && SamePoint(tests[n], test))
                previous = n;
        const bool isBase = base == i;
        comparisons.push_back(Compare(
            TrendOf(test), base && !isBase ? std::optional(TrendOf(tests[*base])) : std::nullopt,
            previous ? std::optional(TrendOf(tests[*previous])) : std::nullopt, share));
        comparisons.back().baselineInUse = isBase;
    }
    return comparisons;
}
