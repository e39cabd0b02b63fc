#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"

#include <QString>
#include <vector>

// An asset's tests as the History window lists them: date, point, purpose, voltage,
// temperatures, R at 1 min raw and corrected, DAR, PI, verdict, the change from the baseline and
// its flag, and each test's page and PDF report. `comparisons` runs parallel to `tests`.
QString TestsTable(const std::vector<StoredTest>& tests,
                   const std::vector<Comparison>& comparisons);
