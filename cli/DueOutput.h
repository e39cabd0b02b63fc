#pragma once
#include "history/HistoryStore.h"

#include <string>
#include <vector>

// The assets whose tests are due, as `kesto-cli due` prints them.

// One aligned row per asset under a header: asset, kind, location, last test, due date and the
// overdue mark; a line saying so when none is due within `withinDays`.
std::string DueText(const std::vector<DueAsset>& due, int withinDays);

// {"within_days":N,"assets":[{...},...]} on one line, named as `history --json` names fields.
std::string DueJson(const std::vector<DueAsset>& due, int withinDays);
