// Two programs on one history and one runs folder: a run for an asset, and kesto-cli history
// opened in the middle of it, as processes of their own against the simulator. The history
// program leaves the run to the program writing it, which stores it whole: one test with
// exactly the journal's readings. A run killed with kill -9 is stored by the next program,
// once.
#include "CliProcess.h"
#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "support/PostgresServer.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Backend { Sqlite, Postgres };

void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

class SharedHistory : public testing::TestWithParam<Backend> {
protected:
    std::string Database() {
        static int made = 0;
        if (GetParam() == Backend::Sqlite)
            return (dir.path() / "history.sqlite").string();
        return SharedPostgres().CreateDatabase("shared_history_" + std::to_string(++made));
    }

    // The journal of the last run begun: the newest in the data folder's runs folder (named
    // by the run's start).
    std::string NewestJournal() const {
        std::string newest;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.path().parent_path().filename() == "runs" &&
                entry.path().extension() == ".csv" && entry.path().string() > newest)
                newest = entry.path().string();
        return newest;
    }

    // Waits until the run's --out file holds `rows` records.
    static bool RowsIn(const std::string& out, std::size_t rows) {
        return WaitFor([&] { return Lines(ReadText(out)).size() >= rows; }, 30000);
    }

    // The asset's tests, each with its readings, read by this program.
    struct Stored {
        StoredTest test;
        std::size_t readings;
    };
    static std::vector<Stored> StoredTests(const std::string& database, const std::string& asset) {
        HistoryStore store;
        EXPECT_TRUE(store.OpenReadOnly(database)) << store.Error().detail;
        std::vector<Stored> stored;
        for (StoredTest& test : store.Tests(asset)) {
            const std::size_t readings = store.Readings(test.id).size();
            stored.push_back({std::move(test), readings});
        }
        return stored;
    }

    static std::size_t JournalReadings(const std::string& journal) {
        const JournalRead read = ReadJournal(journal);
        EXPECT_TRUE(read.run) << journal << ": " << read.error;
        return read.run ? read.run->records.size() : 0;
    }

    TempDir dir;
};

TEST_P(SharedHistory, AHistoryOpenedMidRunLeavesTheRunToItsProgramWhichStoresItWhole) {
    const std::string database = Database();
    SimulatorProcess instrument;
    const std::string out = (dir.path() / "run.csv").string();
    CliProcess run({"run", "--port", instrument.Link(), "--set", "measure-time=0", "--interval",
                    "1", "--duration", "12s", "--out", out, "--format", "csv", "--asset", "C-1",
                    "--kind", "cable", "--database", database},
                   dir.path().string());
    ASSERT_TRUE(RowsIn(out, 5)) << run.Err();

    // Mid-run: the asset is not in the history yet, and the journal is not taken by hand.
    CliProcess history({"history", "C-1", "--database", database}, dir.path().string());
    EXPECT_EQ(history.Wait(20000), 8) << history.Out() << history.Err();
    const std::string journal = NewestJournal();
    CliProcess import({"import", "--database", database, journal}, dir.path().string());
    EXPECT_EQ(import.Wait(20000), 6) << import.Out() << import.Err();
    EXPECT_NE(import.Err().find("still writing"), std::string::npos) << import.Err();

    ASSERT_EQ(run.Wait(60000), 0) << run.Err();
    std::vector<Stored> tests = StoredTests(database, "C-1");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].readings, JournalReadings(journal));
    EXPECT_GE(tests[0].readings, 10u);
    EXPECT_EQ(tests[0].test.ending, RunEnding::Stopped);

    // A second run killed mid-way: the next program stores it from its journal, and the one
    // after finds it stored.
    const std::string killedOut = (dir.path() / "killed.csv").string();
    CliProcess killed({"run", "--port", instrument.Link(), "--set", "measure-time=0", "--interval",
                       "1", "--duration", "60s", "--out", killedOut, "--format", "csv", "--asset",
                       "C-1", "--kind", "cable", "--database", database},
                      dir.path().string());
    ASSERT_TRUE(RowsIn(killedOut, 4)) << killed.Err();
    killed.Signal(SIGKILL);
    killed.Wait(5000);
    const std::string killedJournal = NewestJournal();
    ASSERT_NE(killedJournal, journal);
    for (int next = 0; next < 2; ++next) {
        CliProcess later({"history", "C-1", "--database", database}, dir.path().string());
        EXPECT_EQ(later.Wait(20000), 0) << later.Err();
    }
    tests = StoredTests(database, "C-1");
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].readings, JournalReadings(journal));
    EXPECT_EQ(tests[1].readings, JournalReadings(killedJournal));
    EXPECT_EQ(tests[1].test.ending, RunEnding::Interrupted);
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedHistory,
                         testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
