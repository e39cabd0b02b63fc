// The history under real faults: a storing program killed with SIGKILL, two programs storing into
// one file at once, the server going away mid-session. A test is in the history whole or not at
// all, and what was not stored is stored later, once.
#include "SampleTests.h"
#include "StoreFixture.h"

#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "history/PendingImport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Readings of a run whose store takes long enough (a second or more) to be killed at parts of
// it. PostgreSQL takes each row several times as long as SQLite does.
int LargeRunOn(Backend backend) {
    return backend == Backend::Postgres ? 50000 : 200000;
}

// A history_driver process with its output on a pipe.
class Driver {
public:
    explicit Driver(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("no pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv = {const_cast<char*>(KESTO_HISTORY_DRIVER)};
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(KESTO_HISTORY_DRIVER, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~Driver() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        ::close(m_out);
    }

    // The next line it printed; empty when it ended or was silent for a minute.
    std::string Line() {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        std::size_t end;
        while ((end = m_buffer.find('\n')) == std::string::npos && Clock::now() < deadline) {
            pollfd wanted{m_out, POLLIN, 0};
            if (::poll(&wanted, 1, 100) <= 0)
                continue;
            char chunk[512];
            const ssize_t got = ::read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (end == std::string::npos)
            return {};
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
    }

    // Whether SIGKILL ended it (rather than its own end before the signal came).
    bool Kill() {
        ::kill(m_pid, SIGKILL);
        const int status = Wait();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    int Wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

struct Stored {
    long tests, readings;
};

// What the history holds of a run, counted on a connection of the test's own.
Stored StoredOf(const std::string& location, const std::string& runKey) {
    Stored stored{-1, -1};
    {
        QSqlDatabase db = OpenDirectly(location, "count");
        QSqlQuery query(db);
        query.prepare("SELECT count(*) FROM tests WHERE run_key = ?");
        query.addBindValue(QString::fromStdString(runKey));
        if (query.exec() && query.next())
            stored.tests = query.value(0).toLongLong();
        query.prepare("SELECT count(*) FROM readings r JOIN tests t ON t.id = r.test"
                      " WHERE t.run_key = ?");
        query.addBindValue(QString::fromStdString(runKey));
        if (query.exec() && query.next())
            stored.readings = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("count");
    return stored;
}

// A journal of a large run beside its test file, as a run killed with the program leaves it.
std::string LargeJournal(const std::filesystem::path& folder, const std::string& runKey,
                         int readings) {
    const std::string journal = (folder / (runKey + ".csv")).string();
    const TestRun run = SampleRun(runKey, readings);
    WriteJournal(journal, run);
    if (!WriteTestFile(journal, {FullRecord("KILLED-1"), 1, run.startWallMs, RunEnding::Stopped}))
        throw std::runtime_error("cannot write the test file");
    return journal;
}

class StoreFaults : public StoreOnBackend {};

TEST_P(StoreFaults, AKillMidStoreLeavesTheTestWholeOrAbsentAndItIsImportedLater) {
    const std::string runKey = "20240105-101500_ST5520_000123";
    const int readings = LargeRunOn(GetParam());
    const std::string journal = LargeJournal(m_temp.path(), runKey, readings);

    // A whole import first, elsewhere, to kill the others at parts of its time.
    Driver timing({"import", NewLocation(), journal});
    ASSERT_EQ(timing.Line(), "storing");
    const auto started = Clock::now();
    ASSERT_EQ(timing.Line().rfind("stored ", 0), 0u);
    const auto storeTime = Clock::now() - started;

    const std::string location = NewLocation();
    int killedBeforeCommit = 0;
    for (const double part : {0.3, 0.5, 0.7}) {
        Driver driver({"import", location, journal});
        ASSERT_EQ(driver.Line(), "storing");
        std::this_thread::sleep_for(storeTime * part);
        const bool killed = driver.Kill();
        const Stored stored = StoredOf(location, runKey);
        const bool whole = stored.tests == 1 && stored.readings == readings;
        const bool absent = stored.tests == 0 && stored.readings == 0;
        EXPECT_TRUE(whole || absent)
            << "after a kill at " << part << " of the store: " << stored.tests << " tests, "
            << stored.readings << " readings";
        killedBeforeCommit += killed && absent;
    }
    EXPECT_GT(killedBeforeCommit, 0) << "no kill came before the commit: make the run larger";

    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    const ImportResult imported = ImportJournal(store, journal, std::nullopt, 20);
    EXPECT_TRUE(imported.outcome == ImportOutcome::Stored ||
                imported.outcome == ImportOutcome::AlreadyStored)
        << imported.detail;
    EXPECT_EQ(ImportJournal(store, journal, std::nullopt, 20).outcome,
              ImportOutcome::AlreadyStored);
    const Stored stored = StoredOf(location, runKey);
    EXPECT_EQ(stored.tests, 1);
    EXPECT_EQ(stored.readings, readings);
}

// Two programs importing one journal at the same moment (two machines sharing a server and a
// copy of the journal, say): both succeed, with the one test that holds it all.
TEST_P(StoreFaults, TwoProgramsImportingOneJournalAtOnceBothSucceedWithOneTest) {
    const std::string runKey = "20240105-101500_ST5520_000123";
    const int readings = LargeRunOn(GetParam()) / 4;
    const std::string journal = LargeJournal(m_temp.path(), runKey, readings);
    const std::string location = NewLocation();
    HistoryStore made; // the schema made first, so that both go straight to the run
    ASSERT_TRUE(made.Open(location)) << made.Error().detail;
    made.Close();

    Driver first({"import", location, journal});
    Driver second({"import", location, journal});
    std::string ids[2];
    int n = 0;
    for (Driver* driver : {&first, &second}) {
        EXPECT_EQ(driver->Line(), "storing");
        ids[n] = driver->Line();
        EXPECT_EQ(ids[n++].rfind("stored ", 0), 0u);
        EXPECT_EQ(driver->Wait(), 0);
    }
    EXPECT_EQ(ids[0], ids[1]);
    const Stored stored = StoredOf(location, runKey);
    EXPECT_EQ(stored.tests, 1);
    EXPECT_EQ(stored.readings, readings);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreFaults, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(SqliteStoreFaults, TwoProgramsStoringIntoOneNewFileAtOnceKeepBoth) {
    TempDir temp;
    const std::string location = (temp.path() / "shared.sqlite").string();
    constexpr int kReadings = 50000;
    Driver first({"store", location, "run-a", std::to_string(kReadings), "A"});
    Driver second({"store", location, "run-b", std::to_string(kReadings), "B"});
    for (Driver* driver : {&first, &second}) {
        EXPECT_EQ(driver->Line(), "storing");
        EXPECT_EQ(driver->Line().rfind("stored ", 0), 0u);
        EXPECT_EQ(driver->Wait(), 0);
    }
    for (const char* runKey : {"run-a", "run-b"}) {
        const Stored stored = StoredOf(location, runKey);
        EXPECT_EQ(stored.tests, 1) << runKey;
        EXPECT_EQ(stored.readings, kReadings) << runKey;
    }
}

TEST(PostgresStoreFaults, AStoppedServerFailsTheStoreCleanlyAndTheStoreReconnects) {
    PostgresServer server({"fsync=off"});
    const std::string location = server.CreateDatabase("history");
    HistoryStore store;
    ASSERT_TRUE(store.Open(location)) << store.Error().detail;
    ASSERT_TRUE(store.StoreTest(FullRecord("S"), SampleRun("before", 600), 20));

    server.Stop();
    const TestRun run = SampleRun("during", 600);
    EXPECT_FALSE(store.StoreTest(FullRecord("S"), run, 20));
    EXPECT_EQ(store.Error().problem, StoreProblem::Unreachable);
    EXPECT_FALSE(store.Error().detail.empty());

    server.Start();
    const Stored partial = StoredOf(location, "during");
    EXPECT_EQ(partial.tests, 0);
    EXPECT_EQ(partial.readings, 0);
    // The same store object, its connection broken by the restart, opens it again by itself.
    const std::optional<std::int64_t> id = store.StoreTest(FullRecord("S"), run, 20);
    ASSERT_TRUE(id) << store.Error().detail;
    EXPECT_EQ(store.Error().problem, StoreProblem::None);
    EXPECT_EQ(store.Readings(*id).size(), run.records.size());
    EXPECT_EQ(store.Tests("S").size(), 2u);
}

} // namespace
