#include "history/PendingImport.h"

#include "history/JournalFiles.h"

ImportResult ImportJournal(HistoryStore& store, const std::string& journalPath,
                           const std::optional<TestRecord>& record, double otherReferenceC) {
    // A store that cannot say whether it holds the run is no reason to ask for an asset.
    const bool stored = store.HasRun(RunKeyOf(journalPath));
    if (store.Failed())
        return {ImportOutcome::StoreFailed, std::nullopt, store.Error().detail};
    if (stored)
        return {ImportOutcome::AlreadyStored, std::nullopt, {}};
    std::optional<TestRecord> chosen = record;
    const std::optional<TestFile> file = ReadTestFile(journalPath);
    if (!chosen && file)
        chosen = file->record;
    else if (chosen && !chosen->place && file)
        // Where in a procedure the run was made is the run's own: the asset the caller names
        // does not take the measurement out of its test.
        chosen->place = file->record.place;
    if (!chosen || chosen->asset.id.empty())
        return {ImportOutcome::NoAsset, std::nullopt, {}};
    JournalRead read = ReadJournal(journalPath);
    if (!read.run)
        return {ImportOutcome::Unreadable, std::nullopt, std::move(read.error)};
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
