/*
 * Reads an asset's tests with their comparisons, and a single test by way of its whole asset,
 * since its comparison is made among all the asset's tests.
 */
#include "web/HistoryReads.h"

#include "history/TestComparisons.h"

#include <algorithm>

std::optional<AssetHistory> ReadAssetHistory(WebContext& context, const std::string& assetId) {
    HistoryStore& store = context.store;
    const std::optional<Asset> asset = store.FindAsset(assetId);
    if (!asset)
        return std::nullopt;
    AssetHistory history{*asset, store.Tests(assetId), {}};
    // Checked before comparing, so a failed read is not taken for an asset without tests.
    if (store.Failed())
        return std::nullopt;
    history.comparisons = CompareTests(history.tests, context.settings.baselineShare);
    return history;
}

std::optional<TestInHistory> ReadTestInHistory(WebContext& context, std::int64_t testId) {
    const std::optional<StoredTest> test = context.store.Test(testId);
    if (!test)
        return std::nullopt;
    std::optional<AssetHistory> history = ReadAssetHistory(context, test->assetId);
    if (!history)
        return std::nullopt;
    // The list is read after the test itself, so the test is looked up again and may be absent.
    const auto found = std::ranges::find(history->tests, testId, &StoredTest::id);
    if (found == history->tests.end())
        return std::nullopt;
    const auto index = static_cast<std::size_t>(found - history->tests.begin());
    // The index is taken before the move and stays right in the moved vector.
    return TestInHistory{std::move(*history), index};
}
