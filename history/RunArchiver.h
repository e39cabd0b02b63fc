#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/JournalFiles.h"
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <QObject>
#include <QTimer>
#include <optional>
#include <string>

class RunRecorder;
class SessionState;

// Takes the runs a front end records into the history: the record the run is tested under goes
// beside its journal when it starts (so that nothing is lost if the program or the database goes
// away), and the run is stored when it ends. A store that fails is retried every half minute
// and at the next run's end until it succeeds; what is still unstored at the next start is
// imported from the journals. Without an asset ID a run stays in its journal only, until the
// engineer attaches it to an asset. Words and message boxes are the front end's.
class RunArchiver : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 30000;

    // `location` is the database to use (HistoryStore::Open), the settings the rest.
    RunArchiver(RunRecorder& runs, HistorySettings settings, std::string location,
                QObject* parent = nullptr);

    // Opens the database and imports what the journals hold unstored. False:
    // the store's Error() says why, and the front end works on without a history.
    bool OpenStore();
    bool StoreOpen() const { return m_store.IsOpen(); }
    HistoryStore& Store() { return m_store; }
    const HistorySettings& Settings() const { return m_settings; }
    // Takes settings the engineer changed. The store is opened again (and what the journals
    // hold unstored imported into it) when `location` names another database or the store is
    // not open; false when it cannot be, as OpenStore().
    bool ChangeSettings(HistorySettings settings, std::string location);

    // How long after a failed store it is tried again (kRetryMs unless a test hurries it).
    void SetRetryInterval(int ms) { m_retry.setInterval(ms); }

    // The record the next run (or the one going on) is stored under.
    void SetRecord(const TestRecord& record);
    const TestRecord& Record() const { return m_record; }

    // The instrument of the runs to come, as the session read it back: its identity and the
    // test voltage set on it.
    void SetInstrument(const SessionState& session);

    // The recorder has begun the run (its journal is open).
    void RunBegan();
    // The run ended, and how; nothing when no run began since the last end. Once its store is
    // tried, the recorder gives up its journal (RunRecorder::ReleaseJournal()).
    void RunEnded(RunEnding ending);
    // Stores the last finished run under the record as it is now: a run that ended without an
    // asset ID, attached afterwards. The test's id, or nothing (see the store's Error()).
    std::optional<std::int64_t> StoreLastRun();
    // The test the last finished run was stored as; nothing while it is not in the history.
    std::optional<std::int64_t> LastStoredId() const { return m_lastStoredId; }

    // Imports journals that have a test file and are not stored yet; how many were stored.
    int ImportPending();

signals:
    // Something new went into the history: the run just ended, or runs from their journals.
    void Stored();
    // A store failed; raised once until a store succeeds again. The store's Error() says why.
    void StoreFailed();
    // The run's test file (its record beside the journal, at `path`) cannot be written: should
    // the run not reach the history, its journal is imported later without its asset. Raised
    // once per run, when it happens; `reason` in the system's words.
    void TestFileFailed(const QString& path, const QString& reason);

private:
    // The record beside the journal of the run going on, when it names an asset.
    void WriteStartTestFile();
    // The test file of the last run, naming this archiver's history.
    TestFile RunTestFile(std::optional<RunEnding> ending) const;
    // The test file beside the run's journal; says so when it cannot be written.
    void WriteRunTestFile(const std::string& journal, const TestFile& file);
    void StoreFinished();
    // A store failed: says so once, and tries again every half minute.
    void Failed();
    void Retry();

    RunRecorder& m_runs;
    HistorySettings m_settings;
    std::string m_location;
    HistoryStore m_store;
    TestRecord m_record;
    bool m_inRun = false;
    bool m_testFileFailed = false; // said for the run going on, or the last one
    std::optional<RunEnding> m_lastEnding;
    std::optional<std::int64_t> m_lastStoredId;
    bool m_failureReported = false;
    QTimer m_retry;
};
