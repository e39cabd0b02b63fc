#pragma once
#include "engine/RunRecord.h"
#include "history/Comparison.h"
#include "history/HistoryStore.h"

#include <string>
#include <vector>

// The PDF reports of the history: one test with its R(t) curve, figures, verdict and comparison,
// or an asset with all its tests and their trend. Each is written whole or not at all; false when
// the file could not be written.

struct TestReportData {
    Asset asset;
    StoredTest test;
    std::vector<RunRecord> readings;
    Comparison comparison;
    double baselineShare = kDefaultBaselineShare;
    std::string calibrationDue; // of the instrument, when the test's record gives none
};

struct AssetReportData {
    Asset asset;
    std::vector<StoredTest> tests; // oldest first
    std::vector<Comparison> comparisons;
    double baselineShare = kDefaultBaselineShare;
};

bool WriteTestReport(const TestReportData& data, const std::string& path);
bool WriteAssetReport(const AssetReportData& data, const std::string& path);
