/*
 * Takes journals from disk into the history store, one by one or a folder at a time. A single
 * import locks the journal, reads it, asks the store what it holds under that run key, and stores
 * the run unless it is already covered; every way out is an outcome. The folder import first
 * filters journals by the history their test file names, then sends each through the single
 * import.
 */
#include "history/PendingImport.h"

#include "engine/JournalLock.h"
#include "history/ImportRecord.h"
#include "history/JournalFiles.h"

#include <cstring>

ImportResult ImportJournal(HistoryStore& store, const std::string& journalPath,
                           const std::optional<TestRecord>& record, double otherReferenceC) {
    // Held to the end, so that its writer never takes the run up again under this import.
    const JournalHolding holding = HoldJournal(journalPath, JournalHold::Importer);
    if (holding.busy)
        return {ImportOutcome::InUse,
                std::nullopt,
                "a program is still writing this run; it stores the run when the run ends",
                {}};
    if (!holding.lock)
        return {ImportOutcome::Unreadable,
                std::nullopt,
                std::string("cannot be opened and locked: ") + std::strerror(holding.error),
                {}};
    JournalRead read = ReadJournal(journalPath);
    if (!read.run)
        return {ImportOutcome::Unreadable, std::nullopt, std::move(read.error), {}};
    // A store that cannot say whether it holds the run is no reason to ask for an asset.
    const std::optional<StoredRunExtent> stored = store.StoredRun(read.run->runKey);
    if (store.Failed())
        return {ImportOutcome::StoreFailed, std::nullopt, store.Error().detail, {}};
    // A stored run that falls short of the journal does not return here: it goes on to StoreTest
    // under the same run key.
    if (stored && StoredRunCovers(*stored, *read.run))
        return {ImportOutcome::AlreadyStored, stored->testId, {}, {}};
    const std::optional<TestRecord> chosen =
        RecordOfImport(ReadTestFile(journalPath), record, *read.run);
    if (!chosen)
        return {ImportOutcome::NoAsset, std::nullopt, {}, {}};
    const std::optional<std::int64_t> id = store.StoreTest(*chosen, *read.run, otherReferenceC);
    if (!id)
        return {ImportOutcome::StoreFailed, std::nullopt, store.Error().detail, {}};
    return {ImportOutcome::Stored, id, {}, DamagedLinesText(read.damagedLines)};
}

// Identity is tried first, then place, then the keyless case. The checks for empty matter because
// two empty strings are equal: without them a journal that names nothing would match a store with
// an empty identity or location.
bool RecoversJournal(const HistoryName& named, bool keyed, const HistoryName& store) {
    if (!named.id.empty() && named.id == store.id)
        return true;
    if (!named.location.empty() && named.location == store.location)
        return true;
    return !keyed && named.id.empty() && named.location.empty();
}

PendingImport ImportPendingJournals(HistoryStore& store, const std::string& folder,
                                    double otherReferenceC) {
    PendingImport pending;
    const HistoryName history{store.HistoryId(), store.ShownLocation()};
    for (const std::string& journal : JournalsWithTestFile(folder)) {
        const std::optional<TestFile> file = ReadTestFile(journal);
        if (!file || !RecoversJournal(file->history, StartsWithKeyLine(journal), history))
            continue;
        const ImportOutcome outcome =
            ImportJournal(store, journal, std::nullopt, otherReferenceC).outcome;
        // A journal that did not name this history by its identity does from now on: no other
        // history recovers it again.
        const bool taken =
            outcome == ImportOutcome::Stored || outcome == ImportOutcome::AlreadyStored;
        // Only an empty identity is filled in; a test file matched by its location but holding
        // another identity keeps it.
        if (taken && file->history.id.empty()) {
            TestFile named = *file;
            named.history = history;
            WriteTestFile(journal, named);
        }
        pending.stored += outcome == ImportOutcome::Stored;
        // Other outcomes, such as a journal in use, just move on to the next one. If the second of
        // three journals is refused by the store, the third is not tried.
        if ((pending.failed = outcome == ImportOutcome::StoreFailed))
            break;
    }
    return pending;
}
