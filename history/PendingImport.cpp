#include "history/PendingImport.h"

#include "history/ImportRecord.h"
#include "history/JournalFiles.h"

ImportResult ImportJournal(HistoryStore& store, const std::string& journalPath,
                           const std::optional<TestRecord>& record, double otherReferenceC) {
    // A store that cannot say whether it holds the run is no reason to ask for an asset.
    const bool stored = store.HasRun(RunKeyOf(journalPath));
    if (store.Failed())
        return {ImportOutcome::StoreFailed, std::nullopt, store.Error().detail};
    if (stored)
        return {ImportOutcome::AlreadyStored, std::nullopt, {}};
    JournalRead read = ReadJournal(journalPath);
    if (!read.run)
        return {ImportOutcome::Unreadable, std::nullopt, std::move(read.error)};
    const std::optional<TestRecord> chosen =
        RecordOfImport(ReadTestFile(journalPath), record, *read.run);
    if (!chosen)
        return {ImportOutcome::NoAsset, std::nullopt, {}};
    const std::optional<std::int64_t> id = store.StoreTest(*chosen, *read.run, otherReferenceC);
    if (!id)
        return {ImportOutcome::StoreFailed, std::nullopt, store.Error().detail};
    return {ImportOutcome::Stored, id, {}};
}

PendingImport ImportPendingJournals(HistoryStore& store, const std::string& folder,
                                    double otherReferenceC, const std::string& running) {
    PendingImport pending;
    for (const std::string& journal : JournalsWithTestFile(folder)) {
        if (journal == running)
            continue;
        const ImportOutcome outcome =
            ImportJournal(store, journal, std::nullopt, otherReferenceC).outcome;
        pending.stored += outcome == ImportOutcome::Stored;
        if ((pending.failed = outcome == ImportOutcome::StoreFailed))
            break;
    }
    return pending;
}
