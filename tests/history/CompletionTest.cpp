// One test per run, however often and by whichever program the run is stored: what an import
// stored of a run mid-way is completed by the run's own store, and by an import of its journal
// grown since; a stored test never shrinks.
#include "SampleTests.h"
#include "StoreFixture.h"

#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "history/PendingImport.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kRunKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The first `readings` of the run, as an import finds them in its journal mid-run.
TestRun Fragment(const TestRun& run, std::size_t readings, RunEnding ending) {
    TestRun fragment = run;
    fragment.records.resize(readings);
    fragment.ending = ending;
    return fragment;
}

TEST(StoredRunCovers, OnlyARunWithMoreOrAnEndingToldLaterChangesAStoredTest) {
    const struct {
        const char* what;
        int storedReadings;
        RunEnding storedEnding;
        std::size_t runReadings;
        RunEnding runEnding;
        bool covers;
    } cases[] = {
        {"fewer stored", 9, RunEnding::Interrupted, 41, RunEnding::Stopped, false},
        {"fewer stored, and not by an import", 9, RunEnding::LineLost, 41, RunEnding::Stopped,
         false},
        {"as many, the end told now", 41, RunEnding::Interrupted, 41, RunEnding::Stopped, false},
        {"as many, the end still untold", 41, RunEnding::Interrupted, 41, RunEnding::Interrupted,
         true},
        {"as many, the end told already", 41, RunEnding::Stopped, 41, RunEnding::Interrupted, true},
        {"as many, another end told already", 41, RunEnding::LineLost, 41, RunEnding::Stopped,
         true},
        {"more stored", 41, RunEnding::Interrupted, 9, RunEnding::Stopped, true},
        {"the same", 41, RunEnding::Stopped, 41, RunEnding::Stopped, true},
    };
    const TestRun whole = SampleRun(kRunKey, 41);
    for (const auto& c : cases) {
        const StoredRunExtent stored{7, c.storedReadings, c.storedEnding};
        EXPECT_EQ(StoredRunCovers(stored, Fragment(whole, c.runReadings, c.runEnding)), c.covers)
            << c.what;
    }
}

class StoredRunCompletion : public StoreOnBackend {};

// An import mid-run stored 9 of the run's 41 readings (and the engineer marked it baseline):
// the run's own store at its end makes it the whole run, in the same test; a late fragment
// changes nothing.
TEST_P(StoredRunCompletion, AFragmentIsCompletedByTheWholeRunAndNeverShrinks) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const TestRun whole = SampleRun(kRunKey, 41);
    const std::optional<std::int64_t> id =
        store.StoreTest(FullRecord("C-1"), Fragment(whole, 9, RunEnding::Interrupted), 20);
    ASSERT_TRUE(id) << store.Error().detail;
    ASSERT_TRUE(store.MarkBaseline(*id));

    const struct {
        const char* what;
        TestRun run;
        std::size_t readings;
        RunEnding ending;
    } stores[] = {
        {"the run's own store", whole, 41, RunEnding::Stopped},
        {"the fragment again", Fragment(whole, 9, RunEnding::Interrupted), 41, RunEnding::Stopped},
        {"a longer fragment", Fragment(whole, 30, RunEnding::Interrupted), 41, RunEnding::Stopped},
    };
    for (const auto& s : stores) {
        EXPECT_EQ(store.StoreTest(FullRecord("C-1"), s.run, 20), id) << s.what;
        const std::vector<StoredTest> tests = store.Tests("C-1");
        ASSERT_EQ(tests.size(), 1u) << s.what;
        const StoredTest& test = tests.front();
        EXPECT_EQ(test.id, *id) << s.what;
        EXPECT_TRUE(test.baselineMarked) << s.what;
        EXPECT_EQ(test.ending, s.ending) << s.what;
        EXPECT_DOUBLE_EQ(test.durationSeconds, whole.DurationSeconds()) << s.what;
        EXPECT_EQ(test.figures.r1min, whole.Figures().r60) << s.what;
        const std::vector<RunRecord> readings = store.Readings(*id);
        ASSERT_EQ(readings.size(), s.readings) << s.what;
        EXPECT_EQ(readings.back().number, whole.records.back().number) << s.what;
    }
}

// A journal imported while its run went on, imported again once it holds the whole run: the
// stored test is mended, not refused as already stored; after that it is.
TEST_P(StoredRunCompletion, AJournalImportedAgainWithMoreRowsMendsItsTest) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const std::string journal = (m_temp.path() / "20240105-101500_ST5520_1.csv").string();
    const TestRun whole = SampleRun(kRunKey, 70);
    WriteKeyedJournal(journal, Fragment(whole, 12, RunEnding::Interrupted));
    ASSERT_TRUE(WriteTestFile(journal, {FullRecord("C-2"), 1, whole.startWallMs, std::nullopt}));
    const ImportResult early = ImportJournal(store, journal, std::nullopt, 20);
    ASSERT_EQ(early.outcome, ImportOutcome::Stored) << early.detail;

    WriteKeyedJournal(journal, whole);
    ASSERT_TRUE(
        WriteTestFile(journal, {FullRecord("C-2"), 1, whole.startWallMs, RunEnding::Stopped}));
    const ImportResult mended = ImportJournal(store, journal, std::nullopt, 20);
    ASSERT_EQ(mended.outcome, ImportOutcome::Stored) << mended.detail;
    EXPECT_EQ(mended.testId, early.testId);
    EXPECT_EQ(store.Readings(*early.testId).size(), 70u);
    ASSERT_EQ(store.Tests("C-2").size(), 1u);
    EXPECT_EQ(store.Tests("C-2").front().ending, RunEnding::Stopped);

    const ImportResult again = ImportJournal(store, journal, std::nullopt, 20);
    EXPECT_EQ(again.outcome, ImportOutcome::AlreadyStored);
    EXPECT_EQ(again.testId, early.testId);
}

// The history's identity: made once with it, its own, kept across opens.
TEST_P(StoredRunCompletion, EveryHistoryHasAnIdentityOfItsOwn) {
    const std::string location = NewLocation();
    HistoryStore first, other, again;
    ASSERT_TRUE(first.Open(location)) << first.Error().detail;
    ASSERT_TRUE(other.Open(NewLocation())) << other.Error().detail;
    EXPECT_EQ(first.HistoryId().size(), 32u) << first.HistoryId();
    EXPECT_NE(first.HistoryId(), other.HistoryId());
    first.Close();
    EXPECT_TRUE(first.HistoryId().empty()) << "none while closed";
    ASSERT_TRUE(again.OpenReadOnly(location)) << again.Error().detail;
    ASSERT_TRUE(first.Open(location)) << first.Error().detail;
    EXPECT_EQ(again.HistoryId(), first.HistoryId());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredRunCompletion,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
