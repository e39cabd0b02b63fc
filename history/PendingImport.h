#pragma once
#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "history/TestRecord.h"

#include <cstdint>
#include <optional>
#include <string>

// A journal taken into the history after the fact: at start-up for the runs that never got
// there, or by the engineer (kesto-cli import, the window's import) for a run of their choice.

enum class ImportOutcome {
    Stored,        // stored, or the stored test of its run completed with what it now holds
    AlreadyStored, // the history holds all of its run: nothing done
    InUse,         // the program writing the run is still there, and stores it when it ends
    NoAsset,       // neither a test file nor a record given names an asset
    Unreadable,    // the journal cannot be read as one (the detail says why)
    StoreFailed,   // the store refused it (the detail is the store's); try again later
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Unreadable;
    std::optional<std::int64_t> testId; // Stored
    std::string detail;
    std::string warning; // what of the journal was left out (damaged rows); empty: nothing
};

// Stores the run of the journal at `journalPath` under the record of its test file with what
// `record`, when given, adds to it (see RecordOfImport); holds the journal (JournalLock.h)
// meanwhile, and leaves one whose writer is still there.
ImportResult ImportJournal(HistoryStore& store, const std::string& journalPath,
                           const std::optional<TestRecord>& record, double otherReferenceC);

struct PendingImport {
    int stored = 0;
    bool failed = false; // the store refused one: the rest waits for the next try
};

// Whether the history `store` recovers a journal whose test file names `named`: the history
// it names by its identity, wherever it is now, or the history at the place it names (the one
// the run's program was pointed at: when that program never had it open, or when the history
// there was made anew after the old one was removed). A journal written before journals had
// their key line (`keyed` false) names none, and goes to the first history that recovers it
// (which then names itself in its test file); a keyed journal that names none goes to none.
// Imports by hand (ImportJournal) choose for themselves.
bool RecoversJournal(const HistoryName& named, bool keyed, const HistoryName& store);

// Stores the journals in `folder` that have a test file naming `store`'s history (see
// RecoversJournal) and whose writer is gone, oldest first, and completes a stored test that
// holds less than its journal. A test file that did not name the history by its identity names
// it once its journal is stored.
PendingImport ImportPendingJournals(HistoryStore& store, const std::string& folder,
                                    double otherReferenceC);
