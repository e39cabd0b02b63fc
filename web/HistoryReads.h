#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "web/WebContext.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the pages and the API read of an asset or a test, compared as kesto-cli compares them
// (CompareTests with the settings' baseline share). Nothing when there is no such asset or
// test, or when the history failed (context.store.Failed() tells which).
struct AssetHistory {
    Asset asset;
    std::vector<StoredTest> tests;       // oldest first
    std::vector<Comparison> comparisons; // parallel to `tests`
};
std::optional<AssetHistory> ReadAssetHistory(WebContext& context, const std::string& assetId);

struct TestInHistory {
    AssetHistory history;
    std::size_t index = 0; // of the test in history.tests
    const StoredTest& Test() const { return history.tests[index]; }
    const Comparison& TestComparison() const { return history.comparisons[index]; }
};
std::optional<TestInHistory> ReadTestInHistory(WebContext& context, std::int64_t testId);
