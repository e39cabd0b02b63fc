#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include <cstdint>
#include <string>

// The reports of a test or an asset as the history holds them, for the History window and the
// report program alike.
enum class ReportOutcome {
    Written,
    NotFound,    // no such test or asset
    NotWritten,  // the file could not be written; nothing was left there
    StoreFailed, // the history could not be read (its Error() says why); nothing was written
};

// A measurement of a test of several reports the whole test it belongs to. The settings' limits
// decide the flags.
ReportOutcome WriteStoredTestReport(HistoryStore& store, std::int64_t testId,
                                    const HistorySettings& settings, const std::string& path);
ReportOutcome WriteStoredAssetReport(HistoryStore& store, const std::string& assetId,
                                     double baselineShare, const std::string& path);
