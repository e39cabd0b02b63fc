/*
 * Picks the reference tests for each test and leaves the arithmetic to Compare. The result has one
 * entry per test in the same order, so an index means the same test in both lists.
 */
#include "history/TestComparisons.h"

#include <algorithm>

namespace {

TrendFigures TrendOf(const StoredTest& test) {
    return {test.figures.r1minCorrected, test.figures.pi};
}

} // namespace

std::vector<Comparison> CompareTests(const std::vector<StoredTest>& tests, double share) {
    std::vector<Comparison> comparisons;
    if (tests.empty())
        return comparisons;
    const auto marked = std::find_if(tests.begin(), tests.end(),
                                     [](const StoredTest& test) { return test.baselineMarked; });
    // The first marked test wins. With three tests and the second marked, the first and third get
    // it as base, and the second gets none.
    const std::size_t baseline = marked != tests.end() ? marked - tests.begin() : 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        std::optional<TrendFigures> base, previous;
        if (i != baseline)
            base = TrendOf(tests[baseline]);
        if (i > 0)
            previous = TrendOf(tests[i - 1]);
        comparisons.push_back(Compare(TrendOf(tests[i]), base, previous, share));
        comparisons.back().baselineInUse = i == baseline;
    }
    return comparisons;
}
