#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"

#include <vector>

// The comparison of each of an asset's tests (oldest first) with the baseline in use (the test
// marked as such, else the first) and with the test before it.
std::vector<Comparison> CompareTests(const std::vector<StoredTest>& tests, double share);
