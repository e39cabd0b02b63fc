// A run's journal held by its writer: from Begin() to Release(), across a lost line; an importer
// gets it only after, and a writer taking its run up again never takes it from an importer.
#include "engine/JournalLock.h"
#include "engine/RunJournal.h"
#include "files/FileTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr std::int64_t kStartMs = 1625295907000;

TEST(JournalLock, TheWriterHoldsItsJournalFromBeginToReleaseAndImportersOnlyAfter) {
    TempDir dir;
    RunJournal journal;
    std::optional<JournalHolding> importer;
    const auto importable = [&] {
        return HoldJournal(journal.Path(), JournalHold::Importer).lock.has_value();
    };
    const auto anotherWriter = [&] {
        return HoldJournal(journal.Path(), JournalHold::Writer).lock.has_value();
    };
    const struct {
        const char* step;
        std::function<void()> take;
        bool owned, importable, free; // free: another writer could take it
    } steps[] = {
        {"begun", [&] { ASSERT_TRUE(journal.Begin(dir.path().string(), kStartMs, "M", "h\n")); },
         true, false, false},
        {"its line lost", [&] { journal.End(); }, true, false, false},
        {"taken up again", [&] { ASSERT_TRUE(journal.Resume()); }, true, false, false},
        {"ended and stored",
         [&] {
             journal.End();
             journal.Release();
         },
         false, true, true},
        {"an importer holding it",
         [&] { importer.emplace(HoldJournal(journal.Path(), JournalHold::Importer)); }, false, true,
         false},
        // The writer goes on writing, without taking the journal from the importer.
        {"taken up under the importer", [&] { ASSERT_TRUE(journal.Resume()); }, false, true, false},
        {"the importer done",
         [&] {
             importer.reset();
             journal.End();
             ASSERT_TRUE(journal.Resume());
         },
         true, false, false},
    };
    for (const auto& s : steps) {
        s.take();
        EXPECT_EQ(journal.Owned(), s.owned) << s.step;
        EXPECT_EQ(importable(), s.importable) << s.step;
        EXPECT_EQ(anotherWriter(), s.free) << s.step;
    }
    EXPECT_TRUE(journal.Append("row\n")) << "written all along";
}

TEST(JournalLock, AFileThatIsNotThereIsNeitherHeldNorBusy) {
    TempDir dir;
    const JournalHolding holding =
        HoldJournal((dir.path() / "gone.csv").string(), JournalHold::Importer);
    EXPECT_FALSE(holding.lock);
    EXPECT_FALSE(holding.busy);
    EXPECT_EQ(holding.error, ENOENT);
}

// A disk that filled up mid-row, and the run taken up after its line came back: the row cut
// short is ended first, so that it stands alone and the rows after it stay whole.
TEST(JournalLock, ARunTakenUpAfterAFullDiskEndsTheRowCutShortFirst) {
    TempDir dir;
    RunJournal journal;
    ASSERT_TRUE(journal.Begin(dir.path().string(), kStartMs, "M", "header\n"));
    ASSERT_TRUE(journal.Append("row 1\n"));
    const std::string start = RunJournal::KeyLine(journal.Key()) + "header\nrow 1\n";
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = start.size() + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool cut = journal.Append("row 2\n");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(cut);

    ASSERT_TRUE(journal.Resume());
    ASSERT_TRUE(journal.Append("row 3\n"));
    journal.End();
    ASSERT_TRUE(journal.Resume()) << "a journal that ends whole is left as it is";
    ASSERT_TRUE(journal.Append("row 4\n"));
    EXPECT_EQ(ReadBytes(journal.Path()), start + "row \nrow 3\nrow 4\n");
}

} // namespace
