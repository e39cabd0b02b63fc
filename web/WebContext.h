#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include <string>

// What every route reads from: the history, opened read-only once at the start, the settings
// that decide its comparisons and flags, and where it is (as given: kesto-report opens it too).
struct WebContext {
    HistoryStore& store;
    HistorySettings settings;
    std::string location;
};
