// A journal taken into the history after the fact, under its test file's record or one given.
#include "SampleTests.h"

#include "engine/JournalLock.h"
#include "engine/RunCsv.h"
#include "engine/RunJournal.h"
#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "history/PendingImport.h"
#include "history/ProcedureResult.h"
#include "support/StoreFailures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Drives imports against files and stores in a temporary folder: the tests write journals, with or
// without test files beside them, import one with ImportJournal or a whole folder with
// ImportPendingJournals, and read the history back. The store must be open before an import can
// succeed, and testId is read once the outcome is known to be Stored. RecoversJournal, checked by
// itself on a table, holds the rule for which history a journal belongs to; a lock held by a
// writer keeps a journal out as well. WriteJournal puts no key line in the file, so its runs are
// stored under their file names.
TEST(ImportJournal, OutcomeByWhatTheJournalAndTheCallerGive) {
    struct Case {
        const char* what;
        bool journal;                         // a real journal, else a foreign file
        std::optional<std::string> fileAsset; // the test file's asset; nothing: no test file
        std::optional<std::string> given;     // the record the caller gives
        ImportOutcome expected;
        std::string storedUnder;
    };
    const Case cases[] = {
        {"test file", true, "M1", std::nullopt, ImportOutcome::Stored, "M1"},
        {"no test file, no record", true, std::nullopt, std::nullopt, ImportOutcome::NoAsset, ""},
        {"no test file, a record", true, std::nullopt, "M2", ImportOutcome::Stored, "M2"},
        {"test file without an asset", true, "", std::nullopt, ImportOutcome::NoAsset, ""},
        {"a record given wins", true, "M1", "M3", ImportOutcome::Stored, "M3"},
        {"a record without an asset", true, "M1", "", ImportOutcome::NoAsset, ""},
        {"a foreign file", false, "M1", std::nullopt, ImportOutcome::Unreadable, ""},
    };
    TempDir temp;
    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    int made = 0;
    for (const Case& c : cases) {
        // All cases share one store, so each needs a key of its own or it would meet an earlier
        // run. The counter is raised first: seven cases give 101511 to 101517, with two digits
        // throughout.
        const std::string key = "20240105-1015" + std::to_string(10 + ++made) + "_ST5520_1";
        const std::string path = (temp.path() / (key + ".csv")).string();
        const TestRun run = SampleRun(key, 30);
        if (c.journal)
            WriteJournal(path, run);
        else
            std::ofstream(path) << "date;value\n2024-01-05;1.2\n";
        // A test file whose record names no asset is still written; that is a different case from
        // having no test file, though both end in NoAsset when the caller gives nothing.
        if (c.fileAsset) {
            ASSERT_TRUE(WriteTestFile(
                path, {FullRecord(*c.fileAsset), 1, run.startWallMs, RunEnding::Stopped}));
        }
        const std::optional<TestRecord> given =
            c.given ? std::optional<TestRecord>(FullRecord(*c.given)) : std::nullopt;

        const ImportResult result = ImportJournal(store, path, given, 20);
        EXPECT_EQ(result.outcome, c.expected) << c.what << ": " << result.detail;
        // The key doubles as the file name, under which a journal without a key line is stored.
        // The store must hold the run after Stored and after no other outcome, so a refusal leaves
        // no run behind.
        EXPECT_EQ(store.HasRun(key), c.expected == ImportOutcome::Stored) << c.what;
        if (c.expected == ImportOutcome::Unreadable) {
            EXPECT_FALSE(result.detail.empty()) << c.what;
        }
        if (c.expected != ImportOutcome::Stored)
            continue;
        ASSERT_TRUE(result.testId) << c.what;
        const std::optional<StoredTest> test = store.Test(*result.testId);
        ASSERT_TRUE(test) << c.what;
        EXPECT_EQ(test->assetId, c.storedUnder) << c.what;
        EXPECT_EQ(store.Readings(*result.testId).size(), run.records.size()) << c.what;
        // The same journal again, with the same record: a run already in the store must come back
        // as its own outcome, not as a second test or a failure.
        EXPECT_EQ(ImportJournal(store, path, given, 20).outcome, ImportOutcome::AlreadyStored)
            << c.what;
    }
}

TEST(ImportJournal, AnAssetGivenKeepsTheMeasurementInItsProcedureTest) {
    TempDir temp;
    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    const std::string key = "20240105-101500_ST5520_1";
    const std::string path = (temp.path() / (key + ".csv")).string();
    const TestRun run = SampleRun(key, 30);
    WriteJournal(path, run);
    // The file's record has a place but no asset, and the caller's names an asset: the stored test
    // has to take M-7 from the caller and its step from the file.
    TestRecord inFile = FullRecord("");
    inFile.place = MeasurementPlace{"20240105-101500_ST5520_1", "motor-phases", 2, "V-E"};
    ASSERT_TRUE(WriteTestFile(path, {inFile, 1, run.startWallMs, RunEnding::Stopped}));

    const ImportResult result = ImportJournal(store, path, FullRecord("M-7"), 20);
    ASSERT_EQ(result.outcome, ImportOutcome::Stored) << result.detail;
    const std::optional<StoredTest> test = store.Test(*result.testId);
    ASSERT_TRUE(test && test->place);
    EXPECT_EQ(test->assetId, "M-7");
    EXPECT_EQ(test->place->testKey, inFile.place->testKey);
    EXPECT_EQ(test->place->procedure, "motor-phases");
    EXPECT_EQ(test->place->step, 2);
    EXPECT_EQ(test->place->point, "V-E");
}

TEST(ImportJournal, AStoreThatIsNotOpenFailsWithItsReason) {
    TempDir temp;
    const std::string path = (temp.path() / "20240105-101500_ST5520_1.csv").string();
    WriteJournal(path, SampleRun("k", 10));
    // Never opened. The call gives an asset and the journal is readable, so the closed store is
    // the one reason left for the import to fail.
    HistoryStore closed;
    const ImportResult result = ImportJournal(closed, path, FullRecord("M"), 20);
    EXPECT_EQ(result.outcome, ImportOutcome::StoreFailed);
    EXPECT_FALSE(result.detail.empty());
}

// A history that cannot say whether it holds the run has failed: the journal is not taken for
// one without an asset, which would have the engineer name one for nothing.
TEST(ImportJournal, AStoreThatCannotBeReadFailsBeforeAnAssetIsAskedFor) {
    TempDir temp;
    const auto tests = std::find_if(
        StoreFailures().begin(), StoreFailures().end(),
        [](const StoreFailure& failure) { return std::string(failure.name) == "TestsUnreadable"; });
    ASSERT_NE(tests, StoreFailures().end());
    const FailingHistory history = tests->make(temp.path());
    const std::string path = (temp.path() / "20240105-101500_ST5520_1.csv").string();
    WriteJournal(path, SampleRun("k", 10));
    HistoryStore store;
    // Opening succeeds; the failure comes out when the tests are read, which puts it inside the
    // import.
    ASSERT_TRUE(store.Open(history.location)) << store.Error().detail;
    // Neither a test file nor a record is given, which with a readable store ends in NoAsset, as
    // the outcome table shows. StoreFailed here proves that the store is asked first.
    const ImportResult result = ImportJournal(store, path, std::nullopt, 20);
    EXPECT_EQ(result.outcome, ImportOutcome::StoreFailed);
    EXPECT_NE(result.detail.find("tests"), std::string::npos) << result.detail;
}

// The journals of a test of several, left by a program that ended before storing them, come in
// as the measurements of one test; a journal whose test file has no place, as a test of its own.
TEST(ImportPendingJournals, JournalsOfOneTestKeyBecomeOneTestOfThreeMeasurements) {
    TempDir temp;
    const std::string folder = temp.path().string();
    const char* points[] = {"U-E", "V-E", "W-E"};
    for (int step = 1; step <= 3; ++step) {
        const std::string key = "20240105-10150" + std::to_string(step) + "_ST5520_1";
        const std::string path = (temp.path() / (key + ".csv")).string();
        const TestRun run = SampleRun(key, 30, kSampleStartMs + step * 60000);
        WriteJournal(path, run);
        TestRecord record = FullRecord("M-9");
        // The shared test key phases-1 is what joins the three; each journal keeps its own run key
        // and step.
        record.place = MeasurementPlace{"phases-1", "motor-phases", step, points[step - 1]};
        ASSERT_TRUE(WriteTestFile(path, {record, 1, run.startWallMs, RunEnding::Stopped}));
    }
    const std::string alone = (temp.path() / "20240105-101600_ST5520_1.csv").string();
    WriteJournal(alone, SampleRun("alone", 30, kSampleStartMs + 600000));
    ASSERT_TRUE(
        WriteTestFile(alone, {FullRecord("M-9"), 1, kSampleStartMs + 600000, RunEnding::Stopped}));

    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    const PendingImport pending = ImportPendingJournals(store, folder, 20);
    EXPECT_EQ(pending.stored, 4);
    EXPECT_FALSE(pending.failed);

    const std::vector<StoredTest> measurements = store.Measurements("phases-1");
    ASSERT_EQ(measurements.size(), 3u);
    for (int step = 1; step <= 3; ++step) {
        const StoredTest& measurement = measurements[static_cast<std::size_t>(step - 1)];
        ASSERT_TRUE(measurement.place) << step;
        EXPECT_EQ(measurement.place->step, step);
        EXPECT_EQ(measurement.place->point, points[step - 1]);
        EXPECT_EQ(measurement.place->procedure, "motor-phases");
        // Each measurement keeps the run key of its own journal, here the file name without its
        // extension, so joining them in one test does not merge their runs or readings.
        EXPECT_EQ(measurement.runKey, "20240105-10150" + std::to_string(step) + "_ST5520_1");
        EXPECT_EQ(store.Readings(measurement.id).size(), 30u);
    }
    const std::vector<StoredTest> tests = store.Tests("M-9");
    // Each measurement is a stored test under its asset, so M-9 has four: three with a place and
    // one without.
    ASSERT_EQ(tests.size(), 4u);
    EXPECT_EQ(std::count_if(tests.begin(), tests.end(),
                            [](const StoredTest& test) { return !test.place; }),
              1);
}

// A program that ended during the first of three steps leaves one journal; recovered, its test
// still knows the two points it never measured, and is incomplete.
TEST(ImportPendingJournals, ATestCutShortKeepsItsPlanAndIsIncomplete) {
    TempDir temp;
    const std::string key = "20240105-101501_ST5520_1";
    const std::string path = (temp.path() / (key + ".csv")).string();
    const TestRun run = SampleRun(key, 30, kSampleStartMs);
    WriteJournal(path, run);
    TestRecord record = FullRecord("M-9");
    // The whole plan goes into the test file of step 1, so a run that got no further still carries
    // steps 2 and 3.
    const std::vector<PlannedStep> plan = {{1, "U-E", 500}, {2, "V-E", 500}, {3, "W-E", 500}};
    record.place = MeasurementPlace{"phases-1", "motor-phases", 1, "U-E", plan};
    ASSERT_TRUE(WriteTestFile(path, {record, 1, run.startWallMs, RunEnding::Interrupted}));

    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    EXPECT_EQ(ImportPendingJournals(store, temp.path().string(), 20).stored, 1);
    const std::vector<StoredTest> measurements = store.Measurements("phases-1");
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_EQ(measurements.front().place->plan, plan);
    // The result is built from the one stored measurement: its plan lists steps 1, 2 and 3 and
    // step 1 is measured, so 2 and 3 are left over and the verdict is Incomplete.
    const ProcedureResult result = ResultOfStored({&measurements.front()}, {});
    EXPECT_EQ(result.verdict, Verdict::Incomplete);
    EXPECT_EQ(result.notMeasured, (std::vector<PlannedStep>{plan[1], plan[2]}));
}

// Which history recovers a journal at start, by what its test file names: fails closed on a
// journal that has its key line but names no history.
TEST(RecoversJournal, OnlyTheHistoryTheJournalNames) {
    const HistoryName store{"5d41402abc4b2a765d41402abc4b2a76", "/data/history.sqlite"};
    // A matching identity is enough wherever the history now lies, and a matching location is
    // enough even under a different identity. A journal that names neither turns on its key line:
    // without one it is recovered, with one it is left alone.
    const struct {
        const char* what;
        HistoryName named;
        bool keyed;
        bool recovers;
    } cases[] = {
        {"named by its identity", {store.id, store.location}, true, true},
        {"named by its identity, found elsewhere", {store.id, "/mnt/copy.sqlite"}, true, true},
        {"a history made anew where its own was", {"0badc0de0badc0de", store.location}, true, true},
        {"another history", {"0badc0de0badc0de", "postgresql://team/history"}, true, false},
        {"named by its place only (never reached)", {"", store.location}, true, true},
        {"another place only", {"", "postgresql://team/history"}, true, false},
        {"naming none, keyed", {"", ""}, true, false},
        {"naming none, written before keys", {"", ""}, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecoversJournal(c.named, c.keyed, store), c.recovers) << c.what;
    EXPECT_FALSE(RecoversJournal({"5d41402abc4b2a76", ""}, true, {"", ""}))
        << "a history that cannot name itself";
}

// Every program's start recovers the journals of its own history whose writer is gone; it
// leaves those of another history and a run still being written, which an import by hand
// refuses with its reason.
TEST(ImportPendingJournals, OnlyJournalsOfThisHistoryWhoseWriterIsGone) {
    TempDir temp;
    const std::string folder = (temp.path() / "runs").string();
    std::filesystem::create_directories(folder);
    HistoryStore store, other;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    ASSERT_TRUE(other.Open((temp.path() / "other.sqlite").string())) << other.Error().detail;
    const HistoryName here{store.HistoryId(), store.ShownLocation()};
    const HistoryName there{other.HistoryId(), other.ShownLocation()};

    int made = 0;
    const auto journal = [&](const HistoryName& history, bool keyed) {
        // The key is 31 zeros and the counter: 32 characters, as long as the counter stays a
        // single digit. The file name is built apart from it, with the counter as its day, so key
        // and name differ.
        const std::string key = std::string(31, '0') + std::to_string(++made);
        const std::string path = folder + "/2024010" + std::to_string(made) + "-101500_M_1.csv";
        const TestRun run = SampleRun(key, 20, kSampleStartMs + made * 60000);
        keyed ? WriteKeyedJournal(path, run) : WriteJournal(path, run);
        EXPECT_TRUE(WriteTestFile(path, {FullRecord("M-" + std::to_string(made)), 1,
                                         run.startWallMs, RunEnding::Stopped, history}));
        return path;
    };
    journal(here, true);                             // M-1
    journal(there, true);                            // M-2
    journal({}, false);                              // M-3, from before journals had keys
    journal({}, true);                               // M-4: names none
    const std::string running = journal(here, true); // M-5
    RunJournal writer;                               // its writer still there
    std::optional<JournalHolding> held = HoldJournal(running, JournalHold::Writer);
    // Without the lock M-5 would be taken like M-1, and the counts below would no longer show that
    // a live writer is respected.
    ASSERT_TRUE(held->lock);

    const PendingImport pending = ImportPendingJournals(store, folder, 20);
    // M-1 names this history and M-3 has no key line. M-2 belongs to the other store, M-4 names
    // none though keyed, and M-5 is held; passing these over does not count as a failure.
    EXPECT_EQ(pending.stored, 2);
    EXPECT_FALSE(pending.failed);
    for (const char* asset : {"M-1", "M-3"})
        EXPECT_EQ(store.Tests(asset).size(), 1u) << asset;
    for (const char* asset : {"M-2", "M-4", "M-5"})
        EXPECT_TRUE(store.Tests(asset).empty()) << asset;
    // One, and not two: M-3 names no history, but the first store has already taken it and it must
    // not be stored a second time here.
    EXPECT_EQ(ImportPendingJournals(other, folder, 20).stored, 1) << "M-2 goes to its own";

    const ImportResult byHand = ImportJournal(store, running, std::nullopt, 20);
    EXPECT_EQ(byHand.outcome, ImportOutcome::InUse);
    EXPECT_NE(byHand.detail.find("still writing"), std::string::npos) << byHand.detail;
    // Lets go of the lock as an ended writer would; the folder import then takes M-5 and, run
    // again, finds nothing new.
    held.reset();
    EXPECT_EQ(ImportPendingJournals(store, folder, 20).stored, 1) << "M-5 once its writer is gone";
    EXPECT_EQ(ImportPendingJournals(store, folder, 20).stored, 0) << "and once only";
}

// A journal resumed after a full disk: the good rows before and after the damaged one go in,
// and the import says which line it left out.
TEST(ImportJournal, ADamagedRowIsLeftOutAndNamedInTheResult) {
    TempDir temp;
    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    const TestRun run = SampleRun("ffeeddccbbaa99887766554433221100", 60);
    std::string before, after;
    for (std::size_t n = 0; n < run.records.size(); ++n)
        (n < 58 ? before : after) += CsvRow(run.records[n], 1);
    const std::string path = (temp.path() / "20240105-101500_ST5520_1.csv").string();
    // The stream is a temporary, closed at the end of the statement, so the whole journal is
    // written out before the import reads it. Binary mode keeps the line ends as they are given.
    std::ofstream(path, std::ios::binary)
        << RunJournal::KeyLine(run.runKey) << CsvHeader() << before << "59,2024-01-05T1\n"
        << after;

    const ImportResult result = ImportJournal(store, path, FullRecord("M-8"), 20);
    ASSERT_EQ(result.outcome, ImportOutcome::Stored) << result.detail;
    EXPECT_EQ(result.warning, "line 61 is damaged and was left out");
    // All 60: the damaged line is an extra, broken start of row 59, and the whole row follows it.
    EXPECT_EQ(store.Readings(*result.testId).size(), 60u);
}

} // namespace
