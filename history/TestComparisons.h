#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"

#include <vector>

// The comparison of each of an asset's tests (oldest first) with the baseline of its measuring
// point and with the test before it at that point. A point is its label (none for a test of one
// run) and its test voltage: a resistance is compared only with one taken the same way. The
// baseline is a test as a whole, the one marked as such, else the first: of a test of several,
// each of its measurements is the baseline of its own point. A point the baseline did not
// measure, or a test whose voltage is not known, has no baseline and is compared with none.
std::vector<Comparison> CompareTests(const std::vector<StoredTest>& tests, double share);
