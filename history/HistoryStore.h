#pragma once
#include "engine/RunRecord.h"
#include "history/TestFigures.h"
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QVariant;

// The history of tests per asset, on Qt SQL: a SQLite file by default (history.sqlite in the
// data folder beside runs/), or a PostgreSQL database named by a postgresql:// URI for a team.
// Both go through the same ordered migrations; the schema version is SQLite's user_version, or
// a one-row table on PostgreSQL. Every statement takes its values as bound parameters.
// One store object serves one thread.

enum class StoreProblem {
    None,
    Unreachable,   // the file cannot be opened or made, or the server does not answer
    NotADatabase,  // the file is not a database (damaged, or something else): left untouched
    TooNew,        // made by a newer version of this program: left untouched
    TooOld,        // opened read-only at an older schema, which only a writing open upgrades
    Failed,        // a statement failed (the detail says how); nothing of it was kept
    DiskFull,      // the disk holding the file is full: left untouched
    ReadOnlyFile,  // the file, or its folder, may not be written: readers open it read-only
    ReadOnlyMount, // the file is on a file system mounted read-only: readers open it read-only
    Gone,          // the file or its folder was removed or replaced since it was opened
};

struct StoreError {
    StoreProblem problem = StoreProblem::None;
    std::string detail;   // the driver's own words, for the message; never a password
    int foundVersion = 0; // TooNew: the database's schema version
};

struct AssetSummary {
    Asset asset;
    int tests = 0;
    std::int64_t lastTestWallMs = 0;
};

// A stored test as the history lists it.
struct StoredTest {
    std::int64_t id = 0;
    std::string assetId;
    std::string runKey;
    std::int64_t startWallMs = 0;
    int interval = 1;
    double durationSeconds = 0;
    RunEnding ending = RunEnding::Stopped;
    std::string instrument; // model and serial number, as the journal names it
    TestConditions conditions;
    TestFigures figures;         // as computed when the test was stored
    bool baselineMarked = false; // marked by the engineer; CompareTests tells the one in use
    std::optional<MeasurementPlace> place; // absent for a test of one run
};

// What the history holds of a run key.
struct StoredRunExtent {
    std::int64_t testId = 0;
    int readings = 0;
    RunEnding ending = RunEnding::Stopped;
};

// Whether a stored run already holds all of `run`: never fewer readings, and an ending that
// only a run that went on could change. A store never shrinks a test.
bool StoredRunCovers(const StoredRunExtent& stored, const TestRun& run);

// An asset whose next test is due, as DueWithin() lists it.
struct DueAsset {
    Asset asset;
    std::optional<std::int64_t> lastTestWallMs; // absent: never tested
    std::int64_t dueWallMs = 0;
    bool overdue = false; // due before now
};

class HistoryStore {
public:
    static constexpr int kSchemaVersion = 5;

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The SQLite file used when no database is named: <data folder>/history.sqlite.
    static std::string DefaultLocation();

    // Opens (and makes, or brings up to the current schema) the database at `location`: empty
    // for DefaultLocation(), a file path (or sqlite:PATH), or a postgresql:// URI.
    bool Open(const std::string& location);
    // Open() that brings the schema up to `version` only: for tests of the migrations.
    bool OpenAtVersion(const std::string& location, int version);
    // Opens the database at `location` for reading only, for programs that show the history
    // and must never change it: a SQLite file that exists, through a read-only connection; a
    // PostgreSQL session whose every transaction is read-only. Nothing is made or migrated: a
    // database at another schema version is refused (TooOld or TooNew).
    bool OpenReadOnly(const std::string& location);
    // Open() for a program that only reads: a history that is sound but may not be written (a
    // read-only file or mount) is opened with OpenReadOnly() instead.
    bool OpenForReading(const std::string& location);
    // Whether the open history was opened read-only (nothing can be stored in it).
    bool IsReadOnly() const;
    void Close();
    bool IsOpen() const;
    // The location of the last Open(), whether it opened or not, as it may be shown: a URI
    // without any password. Every message about the history names it.
    std::string ShownLocation() const { return m_shown; }
    const StoreError& Error() const { return m_error; }
    // Whether the last call failed (Error() says why), rather than found nothing.
    bool Failed() const { return m_error.problem != StoreProblem::None; }
    // Schema version of the open database (kSchemaVersion once opened).
    int SchemaVersion() const;
    // The open history's own identity, made once with it; empty when none is open (or it is of
    // a schema before identities).
    std::string HistoryId() const;

    // Stores a finished run as a test of `record.asset` (made, or its details updated), in one
    // transaction with all its readings, and remembers the instrument's calibration due date.
    // A record with a place stores the run as that measurement of a test of several.
    // A run key already stored is one test: when the run holds more than was stored of it (an
    // import of its journal mid-run, or a journal that has grown since), that test takes the
    // run's readings, figures, record and ending, keeping its id, asset and baseline mark;
    // otherwise nothing changes. Either way the stored test's id. A program storing the same run
    // at the same moment yields to the other. Nothing on failure (see Error()); a connection
    // found broken is opened again once and the store retried.
    std::optional<std::int64_t> StoreTest(const TestRecord& record, const TestRun& run,
                                          double otherReferenceC);
    bool HasRun(const std::string& runKey);
    // What is stored of the run key; nothing when it is not (or on failure: see Failed()).
    std::optional<StoredRunExtent> StoredRun(const std::string& runKey);

    // Assets whose ID, description or location holds `text` in any case (all when empty), by ID;
    // at most `limit`.
    std::vector<AssetSummary> FindAssets(std::string_view text, int limit = 500);
    std::optional<Asset> FindAsset(const std::string& assetId);
    // The record of the asset's last test, to fill a new form with.
    std::optional<TestRecord> LastRecord(const std::string& assetId);
    // The asset's tests, oldest first.
    std::vector<StoredTest> Tests(const std::string& assetId);
    std::optional<StoredTest> Test(std::int64_t testId);
    // Of every tested asset, by asset ID, its last test and the tests that judging it takes,
    // oldest first: its first test and the one marked baseline with the measurements of each
    // (what CompareTests compares the last with), the test before the last, and the other
    // measurements of the last test. In
    // one statement for the whole fleet, whatever the length of each asset's history; whether
    // they were all read (Error() says why not).
    bool ForEachAssetLastTest(const std::function<void(std::vector<StoredTest>)>& take);
    // The measurements of one test of several (those sharing `testKey`), in step order.
    std::vector<StoredTest> Measurements(const std::string& testKey);
    // The assets with a test interval whose next test falls on or before `days` days after
    // `nowWallMs`: the last test's start plus the interval in calendar months, or now for an
    // asset never tested. Overdue first, then by due date.
    std::vector<DueAsset> DueWithin(int days, std::int64_t nowWallMs);
    // A test's readings in record order; wallMs is the run's start plus the elapsed time.
    std::vector<RunRecord> Readings(std::int64_t testId);
    // Makes the test its asset's baseline (clearing any other mark of that asset).
    bool MarkBaseline(std::int64_t testId);
    // The calibration due date last given for an instrument (identity reply), or empty.
    std::string CalibrationDue(const std::string& instrument);
    // A mark of what the history holds: it differs from the one read before whenever another
    // connection has committed anything since (and may differ when nothing it reads changed).
    // SQLite's data_version of this connection (with the connection's name, as a connection
    // opened anew counts afresh); on PostgreSQL the snapshot of the transactions seen, which any
    // write to the server's databases moves. Nothing on failure.
    std::optional<std::string> ChangeMark();

private:
    struct Connection;
    enum class Access { ReadWrite, ReadOnly };
    // A connection opened to `location` (empty: DefaultLocation()); nothing after Fail().
    std::unique_ptr<Connection> Connect(const std::string& location, Access access);
    // Runs `work` (which gives nothing on failure) on the connection. When it fails because the
    // connection broke, the connection is opened again once and `work` run once more.
    template <typename Work> auto Attempt(Work work);
    // The stored tests that `condition` (on tests t and assets a) selects, in `order`.
    std::vector<StoredTest> SelectTests(const char* condition, const char* order,
                                        const QVariant& value);
    bool Fail(StoreProblem problem, std::string detail);
    bool Fail(StoreError error);
    // Whether the SQLite file is still the one the connection opened; Gone when it is not.
    bool StillTheOpenedFile();
    // A read-only connection that took its file as immutable is opened anew once the file
    // changed (a program wrote to it on another mount): it would read pages of two versions.
    bool ReopenWhenChanged();

    std::unique_ptr<Connection> m_connection;
    std::string m_shown;
    StoreError m_error;
};
