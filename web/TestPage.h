#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "web/ChartData.h"
#include "web/WebContext.h"

#include <QString>
#include <vector>

// A test's page (/test/N): its conditions, figures, the verdict with its criterion and where that
// comes from, the comparison, and R(t); for a measurement of a test of several, the test's
// other measurements too, with R(t) of each point.
struct TestPageData {
    Asset asset;
    StoredTest test;
    Comparison comparison;
    std::vector<StoredTest> measurements; // of its test of several; empty for a single run
    std::vector<Comparison> measurementComparisons; // parallel to `measurements`
    std::vector<LabelledReadings> curves;           // R(t): the test's, or each measurement's
};

QString TestPage(const TestPageData& data, const WebContext& context);
