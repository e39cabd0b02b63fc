// Programs sharing one history and one runs folder while a run is being taken, each a process
// of its own against the simulator, on SQLite and on PostgreSQL. Whatever opens the history in
// the middle of the run (and so recovers the journals that programs which died left behind),
// the run is stored once, with every reading of its journal; a run killed with kill -9 is
// recovered by the next program, once.
#include "CliProcess.h"
#include "engine/RunCsv.h"
#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "support/PostgresServer.h"
#include "support/ProcedureText.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class HistoryServer { Sqlite, Postgres };

// The program that opens the history while the run goes on.
enum class Opener { History, Due, Import, SecondRun, ProcedureRun, Window, Web };

constexpr const char* kLiveAsset = "C-1";
constexpr const char* kKilledAsset = "D-1";

// One history, one data folder (the runs folder and the settings) for every program of a case;
// each process keeps its own output in a folder of its own.
class OneHistory {
public:
    explicit OneHistory(HistoryServer backend) {
        fs::create_directories(m_data);
        if (backend == HistoryServer::Sqlite) {
            m_database = (m_dir.path() / "history.sqlite").string();
        } else {
            static std::atomic<int> count{0};
            m_database = SharedPostgres().CreateDatabase("shared_" + std::to_string(::getpid()) +
                                                         "_" + std::to_string(++count));
        }
    }

    const std::string& Database() const { return m_database; }

    std::unique_ptr<CliProcess> Start(const std::vector<std::string>& arguments) {
        return Start(ProgramPath{KESTO_CLI_PROGRAM}, arguments);
    }
    std::unique_ptr<CliProcess> Start(const ProgramPath& program,
                                      const std::vector<std::string>& arguments) {
        const fs::path own = m_dir.path() / ("process-" + std::to_string(++m_processes));
        fs::create_directories(own);
        // The data folder is the process's folder; its output and error go to its own.
        return std::make_unique<CliProcess>(program, arguments, m_data.string(),
                                            StandardOutput{(own / "cli.out").string()},
                                            (own / "cli.err").string());
    }

    // The journal of the run for `asset` (by its test file); empty while there is none.
    std::string JournalFor(const std::string& asset) const {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(m_data, error)) {
            const fs::path& path = entry.path();
            if (path.parent_path().filename() != "runs" || path.extension() != ".csv")
                continue;
            const std::optional<TestFile> file = ReadTestFile(path.string());
            if (file && file->record.asset.id == asset)
                return path.string();
        }
        return {};
    }

    // The readings the journal of `asset` holds so far.
    std::size_t JournalReadings(const std::string& asset) const {
        const std::string journal = JournalFor(asset);
        if (journal.empty())
            return 0;
        const JournalRead read = ReadJournal(journal);
        return read.run ? read.run->records.size() : 0;
    }

    // The asset's stored tests and the readings of each, read without recovering anything.
    std::vector<std::size_t> StoredReadings(const std::string& asset) const {
        HistoryStore store;
        if (!store.OpenReadOnly(m_database))
            return {};
        std::vector<std::size_t> readings;
        for (const StoredTest& test : store.Tests(asset))
            readings.push_back(store.Readings(test.id).size());
        return readings;
    }

    // The run of an asset, stored in the history when it ends; its records go to a file, the
    // figures and the stored test to standard output.
    std::vector<std::string> RunFor(const std::string& asset, const std::string& port,
                                    const std::string& duration) const {
        return {"run",
                "--port",
                port,
                "--set",
                "measure-time=0",
                "--asset",
                asset,
                "--kind",
                "cable",
                "--duration",
                duration,
                "--out",
                FilePath(asset + ".csv"),
                "--database",
                m_database};
    }

    // A file of the case, outside the data folder.
    std::string FilePath(const std::string& name) const { return (m_dir.path() / name).string(); }

    // A journal made elsewhere, to be imported by name: two readings.
    std::string OtherJournal() const {
        const std::string path = FilePath("elsewhere.csv");
        std::ofstream file(path, std::ios::binary);
        file << CsvHeader();
        for (int number = 1; number <= 2; ++number) {
            RunRecord record{number,         number * 1.0, 1700000000000 + number * 1000,
                             2.0e9 + number, "2.00E+09",   500.0};
            file << CsvRow(record, 1);
        }
        return path;
    }

private:
    TempDir m_dir;
    fs::path m_data = m_dir.path() / "data";
    std::string m_database;
    int m_processes = 0;
};

// Started when the live run has readings and a killed run's journal waits for recovery;
// whether the program recovers journals at all (a read-only one never does).
struct OpenerStarted {
    std::unique_ptr<CliProcess> process;
    bool recovers = true;
    bool runsOnItsOwn = true; // ends by itself; else it is ended with SIGTERM
};

OpenerStarted StartOpener(Opener opener, OneHistory& shared, const std::string& port) {
    const std::string& database = shared.Database();
    switch (opener) {
    case Opener::History:
        return {shared.Start({"history", kKilledAsset, "--database", database})};
    case Opener::Due:
        return {shared.Start({"due", "--database", database})};
    case Opener::Import:
        return {shared.Start(
            {"import", "--database", database, "--asset", "I-1", shared.OtherJournal()})};
    case Opener::SecondRun:
        return {shared.Start(shared.RunFor("C-2", port, "3s"))};
    case Opener::ProcedureRun: {
        const std::string file = shared.FilePath("spot.toml");
        std::ofstream(file) << ProcedureText("spot", {{"test", 250, "3s"}});
        return {shared.Start(
            {"procedure", "run", file, "--port", port, "--asset", "C-3", "--database", database})};
    }
    case Opener::Window:
        ::setenv("KESTO_DATABASE", database.c_str(), 1);
        return {shared.Start(ProgramPath{KESTO_WINDOW_PROGRAM}, {"-platform", "offscreen"}), true,
                false};
    case Opener::Web:
        return {shared.Start(ProgramPath{KESTO_WEB_PROGRAM},
                             {"--database", database, "--listen", "127.0.0.1:0"}),
                false, false};
    }
    return {};
}

const char* OpenerName(Opener opener) {
    switch (opener) {
    case Opener::History:
        return "History";
    case Opener::Due:
        return "Due";
    case Opener::Import:
        return "Import";
    case Opener::SecondRun:
        return "SecondRun";
    case Opener::ProcedureRun:
        return "ProcedureRun";
    case Opener::Window:
        return "Window";
    case Opener::Web:
        return "Web";
    }
    return "?";
}

void PrintTo(Opener opener, std::ostream* out) {
    *out << OpenerName(opener);
}
void PrintTo(HistoryServer server, std::ostream* out) {
    *out << (server == HistoryServer::Sqlite ? "SQLite" : "PostgreSQL");
}

class MidRunOpen : public ::testing::TestWithParam<std::tuple<Opener, HistoryServer>> {
protected:
    void TearDown() override { ::unsetenv("KESTO_DATABASE"); }
};

// The live run (35 s, long enough for a loaded machine) is taken while another run on a second
// instrument is killed with kill -9 and, with both journals in the runs folder, another program
// opens the history. That program recovers the killed run, never the live one; the live run's own
// store then holds every reading of its journal, as one test; and the killed run is one test too,
// however many programs opened the history after it.
TEST_P(MidRunOpen, StoresTheRunWholeAndOnceAndRecoversTheKilledOne) {
    const auto [opener, backend] = GetParam();
    OneHistory shared(backend);
    SimulatorProcess live, other({"--serial", "000456"});

    const auto run = shared.Start(shared.RunFor(kLiveAsset, live.Link(), "35s"));
    ASSERT_TRUE(WaitFor([&] { return shared.JournalReadings(kLiveAsset) >= 3; }, 20000))
        << run->Err();

    const auto killed = shared.Start(shared.RunFor(kKilledAsset, other.Link(), "60s"));
    ASSERT_TRUE(WaitFor([&] { return shared.JournalReadings(kKilledAsset) >= 2; }, 20000))
        << killed->Err();
    killed->Signal(SIGKILL);
    killed->Wait(5000);
    const auto stop = shared.Start({"stop", "--port", other.Link()});
    ASSERT_EQ(stop->Wait(20000), 0) << stop->Err();

    OpenerStarted started = StartOpener(opener, shared, other.Link());
    if (started.recovers) {
        EXPECT_TRUE(WaitFor([&] { return shared.StoredReadings(kKilledAsset).size() == 1; }, 20000))
            << OpenerName(opener) << " did not recover the killed run: " << started.process->Err();
        // ...while the live run was still going on: its test file does not say how it ended.
        const std::optional<TestFile> liveFile = ReadTestFile(shared.JournalFor(kLiveAsset));
        ASSERT_TRUE(liveFile.has_value());
        EXPECT_FALSE(liveFile->ending.has_value()) << "the live run ended before the check";
    } else {
        EXPECT_TRUE(WaitFor(
            [&] { return started.process->Out().find("serving") != std::string::npos; }, 20000))
            << started.process->Err();
    }
    if (!started.runsOnItsOwn)
        started.process->Signal(SIGTERM);
    started.process->Wait(60000);

    ASSERT_EQ(run->Wait(60000), 0) << run->Err();
    EXPECT_NE(run->Out().find("Stored in the history as test"), std::string::npos) << run->Out();

    // Programs opened afterwards (each recovers what waits) store nothing twice.
    for (const char* asset : {kLiveAsset, kKilledAsset}) {
        const auto history = shared.Start({"history", asset, "--database", shared.Database()});
        EXPECT_EQ(history->Wait(20000), 0) << history->Err();
    }
    for (const char* asset : {kLiveAsset, kKilledAsset}) {
        const std::size_t inJournal = shared.JournalReadings(asset);
        EXPECT_GT(inJournal, 0u) << asset;
        EXPECT_EQ(shared.StoredReadings(asset), std::vector<std::size_t>{inJournal})
            << asset << ": its stored tests and their readings, against its journal's";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, MidRunOpen,
    ::testing::Combine(::testing::Values(Opener::History, Opener::Due, Opener::Import,
                                         Opener::SecondRun, Opener::ProcedureRun, Opener::Window,
                                         Opener::Web),
                       ::testing::Values(HistoryServer::Sqlite, HistoryServer::Postgres)),
    [](const ::testing::TestParamInfo<MidRunOpen::ParamType>& info) {
        return std::string(OpenerName(std::get<0>(info.param))) +
               (std::get<1>(info.param) == HistoryServer::Sqlite ? "OnSqlite" : "OnPostgres");
    });

} // namespace
