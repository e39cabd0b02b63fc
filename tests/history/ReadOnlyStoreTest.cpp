// The history opened for reading only, on SQLite and on PostgreSQL alike: it reads what a
// writing store stored, refuses every write, and neither makes, migrates nor changes a database.
#include "SampleTests.h"
#include "StoreFixture.h"

#include "history/HistoryStore.h"
#include "history/StoreErrorText.h"

#include <QSqlQuery>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary, so that a comparison of two results notices a change of any byte. A file that
// cannot be opened gives an empty string.
std::string BytesOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// What the database says of the schema, read beside the store: its version, or -1 when it has
// no version table (PostgreSQL) or nothing could be read.
int SchemaVersionDirectly(const std::string& location, Backend backend) {
    int version = -1;
    {
        // The inner block destroys the query and the connection object before removeDatabase,
        // which Qt requires to be called with no user of the connection left.
        QSqlDatabase db = OpenDirectly(location, "version-check");
        QSqlQuery query(db);
        const char* sql = backend == Backend::Sqlite ? "PRAGMA user_version"
                                                     : "SELECT max(version) FROM schema_version";
        // On PostgreSQL a missing table makes exec fail, so -1 stands. SQLite always has a
        // user_version, 0 in a new file, so there -1 means that the read itself failed.
        if (query.exec(sql) && query.next())
            version = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("version-check");
    return version;
}

// Each test of this class runs on both backends. What differs between them, such as the refusal's
// wording or whether there is a file to compare, is chosen through Sqlite().
class ReadOnlyStore : public StoreOnBackend {
protected:
    bool Sqlite() const { return GetParam() == Backend::Sqlite; }
    // The driver's word in a refused write.
    const char* RefusalWord() const { return Sqlite() ? "readonly" : "read-only"; }
};

TEST_P(ReadOnlyStore, ReadsWhatWasStoredAndRefusesEveryWrite) {
    const std::string location = NewLocation();
    std::optional<std::int64_t> id;
    {
        // The writer lives only in this block, so it is gone before the file's bytes are taken.
        // Still open, it could hold part of the test in the -wal beside the file, and the bytes
        // would not be the settled state.
        HistoryStore writer;
        ASSERT_TRUE(writer.Open(location)) << writer.Error().detail;
        id = writer.StoreTest(FullRecord("RO-1"), SampleRun("ro-1", 70), 20);
        ASSERT_TRUE(id) << writer.Error().detail;
    }
    // Only SQLite has one file at the location to compare. On PostgreSQL this stays empty and the
    // reads through the store have to show that nothing changed.
    const std::string before = Sqlite() ? BytesOfFile(location) : std::string();

    HistoryStore store;
    ASSERT_TRUE(store.OpenReadOnly(location)) << store.Error().detail;
    EXPECT_EQ(store.SchemaVersion(), HistoryStore::kSchemaVersion);
    ASSERT_EQ(store.Tests("RO-1").size(), 1u);
    // The 70 readings include the unreadable one at index 5 and the lost one at index 13, so
    // records without a resistance count too.
    EXPECT_EQ(store.Readings(*id).size(), 70u);

    // The two writes differ in kind: this one changes an existing row, the next would add an
    // asset, a test and its readings. Both must fail with the driver's own words in the error.
    EXPECT_FALSE(store.MarkBaseline(*id));
    EXPECT_NE(store.Error().detail.find(RefusalWord()), std::string::npos) << store.Error().detail;
    EXPECT_FALSE(store.StoreTest(FullRecord("RO-2"), SampleRun("ro-2", 5), 20));
    EXPECT_NE(store.Error().detail.find(RefusalWord()), std::string::npos) << store.Error().detail;

    // Neither refused write may have left a part behind: no asset from the second, no mark from
    // the first.
    EXPECT_FALSE(store.FindAsset("RO-2"));
    EXPECT_FALSE(store.Tests("RO-1").front().baselineMarked);
    // Finding no asset above must mean that it is absent, not that the read failed.
    EXPECT_FALSE(store.Failed()) << store.Error().detail;
    if (Sqlite()) {
        EXPECT_EQ(BytesOfFile(location), before);
    }
}

TEST_P(ReadOnlyStore, RefusesAnOlderOrNewerSchemaAndChangesNeither) {
    struct Case {
        const char* name;
        int version;
        StoreProblem problem;
    };
    // The middle case follows kSchemaVersion, so it stays one step behind when the schema moves
    // on. The first and last are fixed numbers, and 99 must stay above kSchemaVersion for its case
    // to hold.
    const Case cases[] = {
        {"the first schema", 1, StoreProblem::TooOld},
        {"the schema before this one", HistoryStore::kSchemaVersion - 1, StoreProblem::TooOld},
        {"a newer schema", 99, StoreProblem::TooNew},
    };
    for (const Case& c : cases) {
        const std::string location = NewLocation();
        {
            HistoryStore writer;
            // A version above the current one cannot be built here, so 99 is capped to
            // kSchemaVersion and the number raised afterwards. Version 1 passes through min
            // unchanged.
            ASSERT_TRUE(
                writer.OpenAtVersion(location, std::min(c.version, HistoryStore::kSchemaVersion)))
                << writer.Error().detail;
        }
        // Only the recorded number changes, while the tables stay those of the current schema. The
        // refusal therefore has to come from the number alone.
        if (c.version > HistoryStore::kSchemaVersion)
            RunDirectly(location, {{Sqlite() ? "PRAGMA user_version = 99"
                                             : "UPDATE schema_version SET version = 99",
                                    {}}});
        // Taken after the version was raised, so that the comparison below covers the refused open
        // and not this preparation.
        const std::string before = Sqlite() ? BytesOfFile(location) : std::string();

        HistoryStore store;
        EXPECT_FALSE(store.OpenReadOnly(location)) << c.name;
        EXPECT_FALSE(store.IsOpen()) << c.name;
        EXPECT_EQ(store.Error().problem, c.problem) << c.name << ": " << store.Error().detail;
        EXPECT_EQ(store.Error().foundVersion, c.version) << c.name;
        // Asked on a separate connection, since the store is not open after its refusal. An older
        // schema that had been migrated would show a higher number here.
        EXPECT_EQ(SchemaVersionDirectly(location, GetParam()), c.version) << c.name;
        if (Sqlite()) {
            EXPECT_EQ(BytesOfFile(location), before) << c.name;
        }
    }
}

TEST_P(ReadOnlyStore, MakesNoDatabase) {
    // For SQLite the folder is missing as well as the file, so the check below also catches an
    // open that makes the folder first.
    const std::string location =
        Sqlite() ? (m_temp.path() / "none" / "history.sqlite").string() : NewLocation();
    HistoryStore store;
    EXPECT_FALSE(store.OpenReadOnly(location));
    if (Sqlite()) {
        EXPECT_EQ(store.Error().problem, StoreProblem::Unreachable) << store.Error().detail;
        EXPECT_FALSE(std::filesystem::exists(m_temp.path() / "none"));
        return;
    }
    // An empty database on the server: no table is made in it.
    EXPECT_EQ(store.Error().problem, StoreProblem::TooOld) << store.Error().detail;
    EXPECT_EQ(SchemaVersionDirectly(location, GetParam()), -1);
    // The text shown to the user is checked too: for a schema that is too old it must speak of the
    // upgrade.
    const std::string said = StoreErrorText(store.Error(), store.ShownLocation());
    EXPECT_NE(said.find("upgrades it"), std::string::npos) << said;
}

// What a reader keeps while the history does not change, it knows to make anew when another
// program committed anything: the mark stays while only reading, and moves with each commit.
TEST_P(ReadOnlyStore, ItsChangeMarkMovesWithEachCommitOfAnotherProgram) {
    const std::string location = NewLocation();
    // The writer stays open to the end, so the reader has to notice commits of a connection that
    // is still live, not just a file that was closed.
    HistoryStore writer;
    ASSERT_TRUE(writer.Open(location)) << writer.Error().detail;
    ASSERT_TRUE(writer.StoreTest(FullRecord("CM-1"), SampleRun("cm-1", 5), 20));
    HistoryStore store;
    ASSERT_TRUE(store.OpenReadOnly(location)) << store.Error().detail;
    const std::optional<std::string> first = store.ChangeMark();
    ASSERT_TRUE(first) << store.Error().detail;
    // A real read between two marks, so that the equality below shows that reading leaves the mark
    // alone.
    ASSERT_EQ(store.Tests("CM-1").size(), 1u);
    EXPECT_EQ(store.ChangeMark(), first) << "reading changes nothing";

    // The same asset with another run key, so this is a second test and not the first one stored
    // again.
    const std::optional<std::int64_t> second =
        writer.StoreTest(FullRecord("CM-1"), SampleRun("cm-2", 5), 20);
    ASSERT_TRUE(second) << writer.Error().detail;
    const std::optional<std::string> stored = store.ChangeMark();
    ASSERT_TRUE(stored) << store.Error().detail;
    EXPECT_NE(*stored, *first) << "a test stored";
    ASSERT_TRUE(writer.MarkBaseline(*second)) << writer.Error().detail;
    const std::optional<std::string> marked = store.ChangeMark();
    EXPECT_NE(marked, stored) << "a baseline marked";
    // The mark must not fall back to an earlier value either, or a reader that had missed the
    // middle commit would keep what is stale.
    EXPECT_NE(marked, first);
}

// Registers each TEST_P above once for each backend, with BackendName as the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, ReadOnlyStore,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A session opened again after the server came back is as read-only as the first.
TEST(ReadOnlyServerStore, StaysReadOnlyAfterTheServerComesBack) {
    // The server is shared with the other tests, so it has to be running again when this one ends.
    // The database name differs from the numbered ones that NewLocation makes there.
    PostgresServer& server = SharedPostgres();
    const std::string location = server.CreateDatabase("read_only_again");
    std::optional<std::int64_t> id;
    {
        HistoryStore writer;
        ASSERT_TRUE(writer.Open(location)) << writer.Error().detail;
        id = writer.StoreTest(FullRecord("RO-3"), SampleRun("ro-3", 5), 20);
        ASSERT_TRUE(id) << writer.Error().detail;
    }
    HistoryStore store;
    ASSERT_TRUE(store.OpenReadOnly(location)) << store.Error().detail;
    server.Stop();
    server.Start();
    // The restart broke the connection, so this read succeeds only if the store opens it again by
    // itself. The write after it then meets the new session, which must have been made read-only
    // anew.
    EXPECT_EQ(store.Tests("RO-3").size(), 1u) << store.Error().detail;
    EXPECT_FALSE(store.MarkBaseline(*id));
    EXPECT_NE(store.Error().detail.find("read-only"), std::string::npos) << store.Error().detail;
}

} // namespace
