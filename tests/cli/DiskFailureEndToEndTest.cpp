// kesto-cli on a history whose disk fails it, each failure made for real: the commands that
// read take a sound history that cannot be written as it is, those that write say why they
// cannot, and a run whose history went away meanwhile is kept in its journal, never "stored".
#include "CliProcess.h"
#include "history/HistoryStore.h"
#include "history/SampleTests.h"
#include "support/FailingDisks.h"
#include "support/ScratchMounts.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitHistoryUnusable = 7;

std::string BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::size_t LinesOf(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The run journals (runs/*.csv) under a program's folder.
std::vector<fs::path> JournalsUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         entry != fs::recursive_directory_iterator(); entry.increment(error))
        if (entry->path().parent_path().filename() == "runs" && entry->path().extension() == ".csv")
            found.push_back(entry->path());
    return found;
}

class FailingDiskCli : public FailingDiskTest {};

TEST_P(FailingDiskCli, ReadersReadASoundHistoryAndWritersSayWhyNot) {
    const FailingDisk& disk = GetParam();
    const fs::path file = disk.make(m_dir.path() / "disk", m_mounts);
    const std::string before = BytesOf(file);
    const fs::path journal = m_dir.path() / "waiting.csv";
    WriteJournal(journal.string(), SampleRun("waiting", 30));
    const std::string journalBytes = BytesOf(journal);
    const std::string pdf = (m_dir.path() / "report.pdf").string();
    const std::string folder = (m_dir.path() / "home").string();
    fs::create_directories(folder);

    const std::vector<std::vector<std::string>> readers = {
        {"history", "M7-PUMP"},
        {"due", "--within", "30"},
        {"report", "--asset", "M7-PUMP", "--out", pdf},
    };
    for (std::vector<std::string> command : readers) {
        SCOPED_TRACE(command[0]);
        command.insert(command.end(), {"--database", file.string()});
        CliProcess cli(command, folder);
        if (disk.readable) {
            EXPECT_EQ(cli.Wait(60000), 0) << cli.Err();
            EXPECT_EQ(cli.Err(), "");
        } else {
            EXPECT_EQ(cli.Wait(60000), kExitHistoryUnusable) << cli.Err();
            EXPECT_NE(cli.Err().find(file.string() + " "), std::string::npos) << cli.Err();
            EXPECT_NE(cli.Err().find(disk.words), std::string::npos) << cli.Err();
        }
    }
    if (disk.readable) {
        CliProcess history({"history", "M7-PUMP", "--database", file.string()}, folder);
        EXPECT_EQ(history.Wait(60000), 0);
        EXPECT_NE(history.Out().find("Feed pump motor"), std::string::npos) << history.Out();
        EXPECT_TRUE(fs::exists(pdf));
    }

    const std::vector<std::vector<std::string>> writers = {
        {"import", "--asset", "M7-PUMP", journal.string()},
        {"baseline", "--test", "1"},
    };
    for (std::vector<std::string> command : writers) {
        SCOPED_TRACE(command[0]);
        command.insert(command.end(), {"--database", file.string()});
        CliProcess cli(command, folder);
        EXPECT_EQ(cli.Wait(60000), kExitHistoryUnusable) << cli.Err();
        EXPECT_NE(cli.Err().find(file.string() + " "), std::string::npos) << cli.Err();
        EXPECT_NE(cli.Err().find(disk.words), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
    }
    EXPECT_EQ(BytesOf(journal), journalBytes);
    EXPECT_EQ(BytesOf(file), before);
}

TEST_P(FailingDiskCli, ARunForAnAssetIsKeptInItsJournalAndSaysWhy) {
    const FailingDisk& disk = GetParam();
    const fs::path file = disk.make(m_dir.path() / "disk", m_mounts);
    const fs::path home = m_dir.path() / "home";
    fs::create_directories(home);
    SimulatorProcess simulator;
    CliProcess run({"run", "--port", simulator.Link(), "--set", "measure-time=0", "--interval", "1",
                    "--duration", "3s", "--out", (m_dir.path() / "r.csv").string(), "--asset",
                    "M7-PUMP", "--database", file.string()},
                   home.string());
    EXPECT_EQ(run.Wait(60000), kExitHistoryUnusable) << run.Err();
    EXPECT_NE(run.Err().find(disk.words), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("the run is kept in its journal"), std::string::npos) << run.Err();
    EXPECT_EQ(run.Out().find("Stored in the history"), std::string::npos) << run.Out();
    const std::vector<fs::path> journals = JournalsUnder(home);
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_GE(LinesOf(BytesOf(journals[0])), 4u) << "its key line, its header and rows";
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDiskCli, testing::ValuesIn(FailingDisks()),
                         [](const testing::TestParamInfo<FailingDisk>& info) {
                             return info.param.name;
                         });

// What goes away while the run goes on: the history's own folder, or the data folder that
// holds the history by default and the run's journal.
struct Removal {
    const char* name;
    bool defaultHistory; // the history in the data folder, else one named by --database
    const char* words;
};

void PrintTo(const Removal& removal, std::ostream* out) {
    *out << removal.name;
}

class RemovedDuringRun : public testing::TestWithParam<Removal> {};

TEST_P(RemovedDuringRun, TheRunIsNotCalledStoredAndExitsSeven) {
    const Removal& removal = GetParam();
    TempDir dir;
    SimulatorProcess simulator;
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    const fs::path shared = dir.path() / "shared";
    const fs::path database = shared / "history.sqlite";
    std::vector<std::string> command = {"run",
                                        "--port",
                                        simulator.Link(),
                                        "--set",
                                        "measure-time=0",
                                        "--interval",
                                        "1",
                                        "--duration",
                                        "6s",
                                        "--out",
                                        (dir.path() / "r.csv").string(),
                                        "--asset",
                                        "M-9",
                                        "--temperature",
                                        "25"};
    if (!removal.defaultHistory)
        command.insert(command.end(), {"--database", database.string()});
    CliProcess run(command, home.string());
    // Gone once the run has its first record (the data folder comes back with the journal,
    // written anew at its place, without the history): the history was opened before the start.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<fs::path> journals = JournalsUnder(home);
            // Its key line, its header and a row.
            return journals.size() == 1 && LinesOf(BytesOf(journals[0])) >= 3;
        },
        30000))
        << run.Err();
    const std::vector<fs::path> journals = JournalsUnder(home);
    const fs::path removed =
        removal.defaultHistory ? journals[0].parent_path().parent_path() : shared;
    fs::remove_all(removed);

    EXPECT_EQ(run.Wait(60000), kExitHistoryUnusable) << run.Err();
    EXPECT_NE(run.Err().find(" is gone: "), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find(removal.words), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("nothing was stored there"), std::string::npos) << run.Err();
    EXPECT_EQ(run.Out().find("Stored in the history"), std::string::npos) << run.Out();
    // Only the journal's own folder is made again, by the journal written anew there.
    EXPECT_EQ(fs::exists(removed), removal.defaultHistory);
    // Its journal holds the whole run, which the next program to open the history (a new one
    // where the old was removed with the data folder) stores.
    ASSERT_EQ(JournalsUnder(home), journals);
    const std::string rows = BytesOf(journals[0]);
    const fs::path stored = removal.defaultHistory
                                ? journals[0].parent_path().parent_path() / "history.sqlite"
                                : database;
    CliProcess history({"history", "M-9", "--database", stored.string()}, home.string());
    EXPECT_EQ(history.Wait(60000), 0) << history.Err();
    HistoryStore store;
    ASSERT_TRUE(store.OpenReadOnly(stored.string())) << store.Error().detail;
    const std::vector<StoredTest> tests = store.Tests("M-9");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(store.Readings(tests[0].id).size(), LinesOf(rows) - 2) << "all but key and header";
}

INSTANTIATE_TEST_SUITE_P(
    Removals, RemovedDuringRun,
    testing::Values(Removal{"HistoryFolder", false, "was removed since it was opened"},
                    Removal{"DataFolder", true,
                            "the file was removed or moved since it was opened"}),
    [](const testing::TestParamInfo<Removal>& info) { return info.param.name; });

// A run with its data folder on a disk that is full: its journal, its test record and its
// history each say the disk's own reason, and the records still reach the file named.
TEST(FullDataDisk, EachFileThatCannotBeWrittenSaysWhy) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const ScratchMount disk = ScratchMount::Tmpfs(dir.path() / "home", kSmallDiskBytes);
    FillFileSystem(disk.path());
    SimulatorProcess simulator;
    const fs::path records = dir.path() / "r.csv";
    // The data folder on the disk; what the program says, beside it.
    CliProcess run(ProgramPath{KESTO_CLI_PROGRAM},
                   {"run", "--port", simulator.Link(), "--set", "measure-time=0", "--interval", "1",
                    "--duration", "3s", "--out", records.string(), "--asset", "M-9"},
                   disk.path().string(), {.path = (dir.path() / "cli.out").string()},
                   (dir.path() / "cli.err").string());
    EXPECT_EQ(run.Wait(60000), kExitHistoryUnusable) << run.Err();
    for (const char* said :
         {"the run journal cannot be written (", ": No space left on device); the records",
          "the disk holding the history at ", " is full (No space left on device"})
        EXPECT_NE(run.Err().find(said), std::string::npos) << said << "\n" << run.Err();
    EXPECT_GE(LinesOf(BytesOf(records)), 3u);

    const fs::path backup = disk.path() / "settings.dat";
    CliProcess save({"backup", "--port", simulator.Link(), backup.string()}, dir.path().string());
    EXPECT_EQ(save.Wait(60000), 6) << save.Err();
    EXPECT_NE(save.Err().find("cannot write the backup file " + backup.string() +
                              ": No space left on device"),
              std::string::npos)
        << save.Err();
}

} // namespace
