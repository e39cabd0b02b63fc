// The run archiver: runs stored when they end, the test file beside the journal, attaching a run
// afterwards, and a history that is away for a while.
#include "engine/JournalLock.h"
#include "engine/RunRecorder.h"
#include "history/JournalFiles.h"
#include "history/RunArchiver.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ArchiverTest : public ::testing::Test {
protected:
    void SetUp() override { runs.SetJournalFolder((dir.path() / "runs").string()); }

    std::unique_ptr<RunArchiver> Archiver(const std::string& location) {
        auto archiver = std::make_unique<RunArchiver>(runs, HistorySettings(), location);
        archiver->SetRetryInterval(50);
        return archiver;
    }

    // A run of `results` readings, from START to its end, as a front end reports it.
    void MakeRun(RunArchiver& archiver, int results, RunEnding ending = RunEnding::Stopped) {
        runs.Begin({"ST5520_000123", 1, std::nullopt, std::nullopt});
        archiver.RunBegan();
        for (int n = 1; n <= results; ++n) {
            runs.ResultAsked(n);
            runs.ResultTaken(n, "1.000E+09", true);
        }
        runs.End();
        archiver.RunEnded(ending);
    }

    static TestRecord Record(const std::string& asset) {
        TestRecord record;
        record.asset.id = asset;
        record.asset.kind = AssetKind::Cable;
        record.conditions.insulationC = 20;
        return record;
    }

    static void ProcessEventsFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempDir dir;
    RunRecorder runs;
};

TEST_F(ArchiverTest, ARunForAnAssetIsStoredWhenItEndsWithItsTestFileBesideTheJournal) {
    const std::unique_ptr<RunArchiver> archiver = Archiver((dir.path() / "h.sqlite").string());
    ASSERT_TRUE(archiver->OpenStore());
    archiver->SetRecord(Record("C-1"));
    QSignalSpy stored(archiver.get(), &RunArchiver::Stored);
    MakeRun(*archiver, 5, RunEnding::LineLost);

    ASSERT_TRUE(archiver->LastStoredId());
    EXPECT_EQ(stored.count(), 1);
    const std::optional<StoredTest> test = archiver->Store().Test(*archiver->LastStoredId());
    ASSERT_TRUE(test);
    EXPECT_EQ(test->assetId, "C-1");
    EXPECT_EQ(test->ending, RunEnding::LineLost);
    EXPECT_EQ(archiver->Store().Readings(test->id).size(), 5u);
    const std::optional<TestFile> file = ReadTestFile(runs.JournalPath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->record.asset.id, "C-1");
    EXPECT_EQ(file->ending, RunEnding::LineLost);
    EXPECT_EQ(file->history.id, archiver->Store().HistoryId());
    EXPECT_FALSE(file->history.id.empty());
    // Stored under the key its journal begins with, which an import of the journal reads.
    const JournalRead read = ReadJournal(runs.JournalPath());
    ASSERT_TRUE(read.run);
    EXPECT_TRUE(read.keyed);
    EXPECT_EQ(test->runKey, runs.RunKey());
    EXPECT_EQ(read.run->runKey, test->runKey);
}

// The run's journal is its program's from the start until the run's own store has been tried
// (across a lost line, End() to Resume(), too); an importer can take it only after that.
TEST_F(ArchiverTest, TheJournalIsHeldUntilTheRunsOwnStoreIsTried) {
    const fs::path blocker = dir.path() / "shared";
    const struct {
        const char* what;
        std::string location;
    } cases[] = {
        {"a history that stores it", (dir.path() / "h.sqlite").string()},
        {"a history that cannot be reached", (blocker / "h.sqlite").string()},
    };
    std::ofstream(blocker) << "not a folder";
    for (const auto& c : cases) {
        const std::unique_ptr<RunArchiver> archiver = Archiver(c.location);
        archiver->OpenStore();
        archiver->SetRecord(Record("C-8"));
        const auto importable = [&] {
            return HoldJournal(runs.JournalPath(), JournalHold::Importer).lock.has_value();
        };
        runs.Begin({"ST5520_000123", 1, std::nullopt, std::nullopt});
        archiver->RunBegan();
        EXPECT_FALSE(importable()) << c.what << ": while it runs";
        runs.End();
        EXPECT_FALSE(importable()) << c.what << ": with its line away";
        ASSERT_TRUE(runs.Resume()) << c.what;
        runs.End();
        archiver->RunEnded(RunEnding::Stopped);
        EXPECT_TRUE(importable()) << c.what << ": once its store was tried";
    }
}

TEST_F(ArchiverTest, ARecordGivenDuringTheRunGoesBesideItsJournalAtOnce) {
    const std::unique_ptr<RunArchiver> archiver = Archiver((dir.path() / "h.sqlite").string());
    ASSERT_TRUE(archiver->OpenStore());
    runs.Begin({"ST5520_000123", 1, std::nullopt, std::nullopt});
    archiver->RunBegan();
    EXPECT_FALSE(ReadTestFile(runs.JournalPath()));
    archiver->SetRecord(Record("C-4"));
    const std::optional<TestFile> file = ReadTestFile(runs.JournalPath());
    ASSERT_TRUE(file) << "a crash from here on still leaves the run's asset beside it";
    EXPECT_EQ(file->record.asset.id, "C-4");
    EXPECT_FALSE(file->ending);
}

// A folder where the test file should go: the record cannot be written beside the journal. That
// is said the moment the run begins, naming the file, once for the run; the run is stored all
// the same.
TEST_F(ArchiverTest, ATestFileThatCannotBeWrittenIsSaidAtOnceNamingIt) {
    const std::unique_ptr<RunArchiver> archiver = Archiver((dir.path() / "h.sqlite").string());
    ASSERT_TRUE(archiver->OpenStore());
    archiver->SetRecord(Record("C-6"));
    QSignalSpy failed(archiver.get(), &RunArchiver::TestFileFailed);
    runs.Begin({"ST5520_000123", 1, std::nullopt, std::nullopt});
    const std::string testFile = TestFilePath(runs.JournalPath());
    fs::create_directories(fs::path(testFile) / "in-the-way");

    archiver->RunBegan();
    ASSERT_EQ(failed.count(), 1) << "said when the run begins, not when it ends";
    EXPECT_EQ(failed.at(0).at(0).toString().toStdString(), testFile);
    EXPECT_EQ(failed.at(0).at(1).toString(), "Is a directory");

    runs.ResultAsked(1);
    runs.ResultTaken(1, "1.000E+09", true);
    runs.End();
    archiver->RunEnded(RunEnding::Stopped);
    EXPECT_EQ(failed.count(), 1) << "once for the run";
    EXPECT_TRUE(archiver->LastStoredId());
}

TEST_F(ArchiverTest, ARunWithoutAnAssetStaysInItsJournalUntilAttached) {
    const std::unique_ptr<RunArchiver> archiver = Archiver((dir.path() / "h.sqlite").string());
    ASSERT_TRUE(archiver->OpenStore());
    MakeRun(*archiver, 3);
    EXPECT_FALSE(archiver->LastStoredId());
    EXPECT_FALSE(ReadTestFile(runs.JournalPath()));
    EXPECT_TRUE(archiver->Store().FindAssets("").empty());

    archiver->SetRecord(Record("C-2"));
    const std::optional<std::int64_t> id = archiver->StoreLastRun();
    ASSERT_TRUE(id);
    EXPECT_EQ(archiver->StoreLastRun(), id) << "attached once only";
    EXPECT_EQ(archiver->Store().Tests("C-2").size(), 1u);
}

// The history's folder cannot be made while a file stands in its way: both runs fail to store,
// with one report; once the way is clear they are stored by the retries, once each.
TEST_F(ArchiverTest, AHistoryAwayIsReportedOnceAndTheRunsAreStoredWhenItIsBack) {
    const fs::path blocker = dir.path() / "shared";
    std::ofstream(blocker) << "not a folder";
    const std::unique_ptr<RunArchiver> archiver = Archiver((blocker / "h.sqlite").string());
    EXPECT_FALSE(archiver->OpenStore());
    archiver->SetRecord(Record("C-3"));
    QSignalSpy failed(archiver.get(), &RunArchiver::StoreFailed);
    MakeRun(*archiver, 4);
    MakeRun(*archiver, 6);
    ProcessEventsFor(200);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(archiver->LastStoredId());

    fs::remove(blocker);
    fs::create_directory(blocker);
    ProcessEventsFor(300);
    ASSERT_TRUE(archiver->StoreOpen());
    const std::vector<StoredTest> tests = archiver->Store().Tests("C-3");
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(archiver->Store().Readings(tests[0].id).size(), 4u);
    EXPECT_EQ(archiver->Store().Readings(tests[1].id).size(), 6u);
    EXPECT_EQ(failed.count(), 1);
}

// The engineer points the program at another database: it is opened at once and takes the
// runs from then on; the runs of the old one stay there (their journals name it), and the old
// file is no longer written.
TEST_F(ArchiverTest, AnotherDatabaseIsOpenedAtOnceAndTakesNoRunOfTheOld) {
    const std::string first = (dir.path() / "first.sqlite").string();
    const std::string second = (dir.path() / "second.sqlite").string();
    const std::unique_ptr<RunArchiver> archiver = Archiver(first);
    ASSERT_TRUE(archiver->OpenStore());
    archiver->SetRecord(Record("C-5"));
    MakeRun(*archiver, 3);
    ASSERT_TRUE(archiver->LastStoredId());

    HistorySettings settings;
    settings.otherReferenceC = 25;
    ASSERT_TRUE(archiver->ChangeSettings(settings, second));
    EXPECT_EQ(archiver->Store().ShownLocation(), second);
    EXPECT_EQ(archiver->Settings().otherReferenceC, 25);
    EXPECT_TRUE(archiver->Store().Tests("C-5").empty()) << "the old history's run stays there";
    MakeRun(*archiver, 2);
    const std::vector<StoredTest> tests = archiver->Store().Tests("C-5");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].figures.correction.referenceC, 25);

    HistoryStore old;
    ASSERT_TRUE(old.Open(first));
    EXPECT_EQ(old.Tests("C-5").size(), 1u);

    // A database that cannot be used leaves the program without a history, not with the old one.
    settings.database = "postgresql://kesto:secret@localhost/history";
    EXPECT_FALSE(archiver->ChangeSettings(settings, settings.database));
    EXPECT_FALSE(archiver->StoreOpen());
    EXPECT_EQ(archiver->Store().Error().detail.find("secret"), std::string::npos);
}

} // namespace
