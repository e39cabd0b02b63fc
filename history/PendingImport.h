#pragma once
#include "history/HistoryStore.h"
#include "history/TestRecord.h"

#include <cstdint>
#include <optional>
#include <string>

// A journal taken into the history after the fact: at start-up for the runs that never got
// there, or by the engineer (kesto-cli import, the window's import) for a run of their choice.

enum class ImportOutcome {
    Stored,
    AlreadyStored, // its run key is in the history: nothing done
    NoAsset,       // neither a test file nor a record given names an asset
    Unreadable,    // the journal cannot be read as one (the detail says why)
    StoreFailed,   // the store refused it (the detail is the store's); try again later
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Unreadable;
    std::optional<std::int64_t> testId; // Stored
    std::string detail;
};

// Stores the run of the journal at `journalPath` under the record of its test file with what
// `record`, when given, adds to it (see RecordOfImport).
ImportResult ImportJournal(HistoryStore& store, const std::string& journalPath,
                           const std::optional<TestRecord>& record, double otherReferenceC);

struct PendingImport {
    int stored = 0;
    bool failed = false; // the store refused one: the rest waits for the next try
};

// Stores the journals in `folder` that have a test file and are not in the history yet, oldest
// first, but not `running` (the journal of a run still going on).
PendingImport ImportPendingJournals(HistoryStore& store, const std::string& folder,
                                    double otherReferenceC, const std::string& running = {});
