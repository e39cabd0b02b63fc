// A history file where the disk fails it: full, read-only (the file, or the file system), damaged,
// or removed while open. Each is named for what it is, is never taken for another, and is left
// as it was; one that is sound but read-only is still read.
#include "HistoryFixture.h"

#include "history/HistoryStore.h"
#include "history/SqlitePlace.h"
#include "history/StoreErrorText.h"
#include "support/FailingDisks.h"
#include "support/ScratchMounts.h"
#include "support/TempDir.h"

#include <QSqlError>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace history_fixture;

namespace {

std::string BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- The rules, on the facts a file system gives (a fact absent when it cannot be read) ----

SqlitePlaceFacts Writable() {
    return {.fileExists = true,
            .mountReadOnly = false,
            .freeBytes = 1ULL << 30,
            .fileWriteError = 0,
            .folderWriteError = 0,
            .walPresent = false};
}

struct RefusalCase {
    const char* name;
    SqlitePlaceFacts facts;
    std::optional<StoreProblem> refused;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteRefusalRule : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriteRefusalRule, RefusesOnlyWhatTheFactsShow) {
    const std::optional<StoreError> refusal = WriteRefusal(GetParam().facts);
    ASSERT_EQ(refusal.has_value(), GetParam().refused.has_value());
    if (refusal) {
        EXPECT_EQ(refusal->problem, *GetParam().refused) << refusal->detail;
    }
}

SqlitePlaceFacts With(void (*change)(SqlitePlaceFacts&)) {
    SqlitePlaceFacts facts = Writable();
    change(facts);
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Facts, WriteRefusalRule,
    testing::Values(
        RefusalCase{"Writable", Writable(), std::nullopt},
        RefusalCase{"MountedReadOnly", With([](SqlitePlaceFacts& f) { f.mountReadOnly = true; }),
                    StoreProblem::ReadOnlyMount},
        RefusalCase{"MountUnknownFileOnReadOnlySystem", With([](SqlitePlaceFacts& f) {
                        f.mountReadOnly.reset();
                        f.fileWriteError = EROFS;
                    }),
                    StoreProblem::ReadOnlyMount},
        RefusalCase{"FileImmutable", With([](SqlitePlaceFacts& f) { f.fileWriteError = EPERM; }),
                    StoreProblem::ReadOnlyFile},
        RefusalCase{"FileNotOurs", With([](SqlitePlaceFacts& f) { f.fileWriteError = EACCES; }),
                    StoreProblem::ReadOnlyFile},
        RefusalCase{"FolderTakesNoFile",
                    With([](SqlitePlaceFacts& f) { f.folderWriteError = EACCES; }),
                    StoreProblem::ReadOnlyFile},
        // Nothing known of the mount is no refusal: the open is tried, and says why it fails.
        RefusalCase{"MountUnknown", With([](SqlitePlaceFacts& f) { f.mountReadOnly.reset(); }),
                    std::nullopt}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

struct ImmutableCase {
    const char* name;
    SqlitePlaceFacts facts;
    bool immutable;
};

void PrintTo(const ImmutableCase& c, std::ostream* out) {
    *out << c.name;
}

class ImmutableRule : public testing::TestWithParam<ImmutableCase> {};

// Taken as immutable, a file is read without locks and without its -wal: only a read-only
// mount without a -wal is read so, and a fact that cannot be read never allows it.
TEST_P(ImmutableRule, OnlyAReadOnlyMountWithoutWal) {
    EXPECT_EQ(ReadsAsImmutable(GetParam().facts), GetParam().immutable);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, ImmutableRule,
    testing::Values(ImmutableCase{"Writable", Writable(), false},
                    ImmutableCase{"ReadOnlyMount",
                                  With([](SqlitePlaceFacts& f) { f.mountReadOnly = true; }), true},
                    ImmutableCase{"ReadOnlyMountWithWal", With([](SqlitePlaceFacts& f) {
                                      f.mountReadOnly = true;
                                      f.walPresent = true;
                                  }),
                                  false},
                    ImmutableCase{"ReadOnlyMountWalUnknown", With([](SqlitePlaceFacts& f) {
                                      f.mountReadOnly = true;
                                      f.walPresent.reset();
                                  }),
                                  false},
                    ImmutableCase{"MountUnknown",
                                  With([](SqlitePlaceFacts& f) { f.mountReadOnly.reset(); }),
                                  false},
                    ImmutableCase{"ReadOnlyFileOnWritableMount",
                                  With([](SqlitePlaceFacts& f) { f.fileWriteError = EPERM; }),
                                  false}),
    [](const testing::TestParamInfo<ImmutableCase>& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    const char* sqliteCode; // as Qt's driver gives it: extended or primary
    SqlitePlaceFacts facts;
    StoreProblem named;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class SqliteFailureRule : public testing::TestWithParam<FailureCase> {};

// A damaged file is called so only on SQLite's word; a failed I/O is a full disk only when
// little room is left, and the facts otherwise keep SQLite's own words.
TEST_P(SqliteFailureRule, NamesTheFailureFromItsCodeAndTheFacts) {
    const FailureCase& c = GetParam();
    const QSqlError error("driver", "said", QSqlError::StatementError, c.sqliteCode);
    EXPECT_EQ(SqliteFailure(error, c.facts, StoreProblem::Failed).problem, c.named);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteFailureRule,
    testing::Values(
        FailureCase{"FullByItsCode", "13", Writable(), StoreProblem::DiskFull},
        FailureCase{"ShmThatCannotGrowOnAFullDisk", "4874",
                    With([](SqlitePlaceFacts& f) { f.freeBytes = 0; }), StoreProblem::DiskFull},
        FailureCase{"IoErrorWithRoomLeft", "10", Writable(), StoreProblem::Failed},
        FailureCase{"IoErrorRoomUnknown", "10",
                    With([](SqlitePlaceFacts& f) { f.freeBytes.reset(); }), StoreProblem::Failed},
        FailureCase{"CannotOpenOnReadOnlyMount", "14",
                    With([](SqlitePlaceFacts& f) { f.mountReadOnly = true; }),
                    StoreProblem::ReadOnlyMount},
        FailureCase{"ReadOnlyDatabaseOfImmutableFile", "8",
                    With([](SqlitePlaceFacts& f) { f.fileWriteError = EPERM; }),
                    StoreProblem::ReadOnlyFile},
        FailureCase{"ReadOnlyConnectionOnWritableFile", "8", Writable(), StoreProblem::Failed},
        FailureCase{"NotADatabase", "26", Writable(), StoreProblem::NotADatabase},
        FailureCase{"Corrupt", "267", Writable(), StoreProblem::NotADatabase},
        FailureCase{"NoCodeOnAFullDisk", "", With([](SqlitePlaceFacts& f) { f.freeBytes = 0; }),
                    StoreProblem::Failed},
        FailureCase{"StatementError", "1", Writable(), StoreProblem::Failed}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---- Each failure made for real ----

class FailingPlace : public FailingDiskTest {};

TEST_P(FailingPlace, IsNamedForWhatItIsAndLeftAsItWas) {
    const FailingDisk& place = GetParam();
    const fs::path file = place.make(m_dir.path(), m_mounts);
    const std::string before = BytesOf(file);

    HistoryStore store;
    EXPECT_FALSE(store.Open(file.string()));
    EXPECT_EQ(store.Error().problem, place.problem) << store.Error().detail;
    const std::string said = StoreErrorText(store.Error(), store.ShownLocation());
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_NE(said.find(place.words), std::string::npos) << said;

    HistoryStore reader;
    EXPECT_EQ(reader.OpenForReading(file.string()), place.readable) << reader.Error().detail;
    if (place.readable) {
        EXPECT_TRUE(reader.IsReadOnly());
        const std::vector<StoredTest> tests = reader.Tests("M7-PUMP");
        ASSERT_EQ(tests.size(), 1u) << reader.Error().detail;
        EXPECT_EQ(reader.Readings(tests.front().id).size(), 120u);
        EXPECT_FALSE(reader.StoreTest(
            MotorRecord(30), PowerLawRun("second", kFirstTestMs + kYearMs, 8e8, 0.35), 20));
    } else {
        EXPECT_EQ(reader.Error().problem, place.problem) << reader.Error().detail;
    }
    reader.Close();
    EXPECT_EQ(BytesOf(file), before);
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingPlace, testing::ValuesIn(FailingDisks()),
                         [](const testing::TestParamInfo<FailingDisk>& info) {
                             return info.param.name;
                         });

// ---- A file gone, or a disk that fills, while the history is open ----

struct Removal {
    const char* name;
    void (*remove)(const fs::path& file);
    const char* words;
};

const Removal kRemovals[] = {
    {"FolderRemoved", [](const fs::path& file) { fs::remove_all(file.parent_path()); },
     "was removed since it was opened"},
    {"FileRemoved",
     [](const fs::path& file) {
         for (const char* end : {"", "-wal", "-shm"})
             fs::remove(file.string() + end);
     },
     "the file was removed or moved since it was opened"},
    {"FileMoved", [](const fs::path& file) { fs::rename(file, file.string() + ".old"); },
     "the file was removed or moved since it was opened"},
    {"FileReplaced",
     [](const fs::path& file) {
         const fs::path other = file.string() + ".other";
         MakeOneTestHistory(other);
         fs::rename(other, file);
     },
     "another file has taken its place since it was opened"},
};

void PrintTo(const Removal& removal, std::ostream* out) {
    *out << removal.name;
}

class RemovedHistory : public testing::TestWithParam<Removal> {};

// SQLite would write on into a file no folder holds: the store says the history is gone and
// stores nothing, and whatever now stands at the path is left alone.
TEST_P(RemovedHistory, StoresNothingAndSaysItIsGone) {
    TempDir dir;
    const fs::path file = dir.path() / "data" / "history.sqlite";
    HistoryStore store;
    ASSERT_TRUE(store.Open(file.string())) << store.Error().detail;
    ASSERT_TRUE(
        store.StoreTest(MotorRecord(30), PowerLawRun("first", kFirstTestMs, 8e8, 0.35), 20));
    GetParam().remove(file);
    const std::string left = fs::exists(file) ? BytesOf(file) : std::string();

    EXPECT_FALSE(store.StoreTest(MotorRecord(30),
                                 PowerLawRun("second", kFirstTestMs + kYearMs, 8e8, 0.35), 20));
    EXPECT_EQ(store.Error().problem, StoreProblem::Gone) << store.Error().detail;
    const std::string said = StoreErrorText(store.Error(), store.ShownLocation());
    EXPECT_NE(said.find(file.string() + " is gone: "), std::string::npos) << said;
    EXPECT_NE(said.find(GetParam().words), std::string::npos) << said;
    EXPECT_FALSE(store.MarkBaseline(1));
    EXPECT_EQ(store.Error().problem, StoreProblem::Gone);
    EXPECT_EQ(fs::exists(file) ? BytesOf(file) : std::string(), left);
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovedHistory, testing::ValuesIn(kRemovals),
                         [](const testing::TestParamInfo<Removal>& info) {
                             return info.param.name;
                         });

TEST(FillingDisk, AStoreOnADiskThatFillsSaysSoAndKeepsNothing) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const ScratchMount disk = ScratchMount::Tmpfs(dir.path() / "disk", kSmallDiskBytes);
    const fs::path file = disk.path() / "history.sqlite";
    HistoryStore store;
    ASSERT_TRUE(store.Open(file.string())) << store.Error().detail;
    ASSERT_TRUE(
        store.StoreTest(MotorRecord(30), PowerLawRun("first", kFirstTestMs, 8e8, 0.35), 20));
    FillFileSystem(disk.path());

    // A year of tests at a reading a second: more than the little room left could hold.
    std::optional<std::int64_t> stored;
    for (int year = 1;
         year <= 20 &&
         (stored = store.StoreTest(MotorRecord(30),
                                   PowerLawRun("year-" + std::to_string(year),
                                               kFirstTestMs + year * kYearMs, 8e8, 0.35, 1),
                                   20));
         ++year) {
    }
    ASSERT_FALSE(stored) << "the disk never filled";
    EXPECT_EQ(store.Error().problem, StoreProblem::DiskFull) << store.Error().detail;
    EXPECT_NE(StoreErrorText(store.Error(), store.ShownLocation()).find("No space left on device"),
              std::string::npos);
    fs::remove(disk.path() / "filler");
    const std::vector<StoredTest> tests = store.Tests("M7-PUMP");
    for (const StoredTest& test : tests)
        EXPECT_EQ(store.Readings(test.id).size(), test.runKey == "first" ? 120u : 600u)
            << test.runKey;
}

// A copy seen on a read-only mount is read as a file nobody changes, and yet a program that
// writes it on another mount is seen: the reader opens it anew once it changed.
TEST(ReadOnlyView, SeesWhatAProgramWritingElsewhereStores) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const fs::path writable = dir.path() / "rw" / "history.sqlite";
    MakeOneTestHistory(writable);
    const ScratchMount view = ScratchMount::ReadOnlyView(writable.parent_path(), dir.path() / "ro");
    HistoryStore reader;
    ASSERT_TRUE(reader.OpenForReading((view.path() / "history.sqlite").string()))
        << reader.Error().detail;
    ASSERT_EQ(reader.Tests("M7-PUMP").size(), 1u);
    const std::optional<std::string> mark = reader.ChangeMark();
    ASSERT_TRUE(mark) << reader.Error().detail;
    EXPECT_EQ(reader.ChangeMark(), mark) << "nothing changed";

    HistoryStore writer;
    ASSERT_TRUE(writer.Open(writable.string())) << writer.Error().detail;
    ASSERT_TRUE(writer.StoreTest(MotorRecord(30),
                                 PowerLawRun("second", kFirstTestMs + kYearMs, 8e8, 0.35), 20));
    // Still open: the test is in its -wal only. What keeps pages of the history sees a change.
    EXPECT_NE(reader.ChangeMark(), mark);
    EXPECT_EQ(reader.Tests("M7-PUMP").size(), 2u) << reader.Error().detail;
    ASSERT_TRUE(writer.StoreTest(MotorRecord(30),
                                 PowerLawRun("third", kFirstTestMs + 2 * kYearMs, 8e8, 0.35), 20));
    writer.Close();
    // Closed: everything in the file, the -wal gone.
    const std::vector<StoredTest> tests = reader.Tests("M7-PUMP");
    ASSERT_EQ(tests.size(), 3u) << reader.Error().detail;
    EXPECT_EQ(reader.Readings(tests.back().id).size(), 120u);
}

} // namespace
