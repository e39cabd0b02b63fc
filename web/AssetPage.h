#pragma once
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "web/WebContext.h"

#include <QString>
#include <vector>

// An asset's page (/asset/ID): its record, the trend of the corrected R at 1 min and the PI,
// and its tests as the History window lists them.
QString AssetPage(const Asset& asset, const std::vector<StoredTest>& tests,
                  const std::vector<Comparison>& comparisons, const WebContext& context);

// The asset's record as a definition list, for its page and its tests' pages.
QString AssetRecord(const Asset& asset);
