#pragma once
#include "history/HistoryStore.h"

#include <string>

// Why the history could not be used, in a sentence without a program's name, for the programs
// that speak on standard error (kesto-cli, kesto-report); the window has its own words. It names
// the history at `location` (HistoryStore::ShownLocation()); empty when nothing failed.
std::string StoreErrorText(const StoreError& error, const std::string& location);
