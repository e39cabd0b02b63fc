#pragma once
#include "engine/RunData.h"
#include "engine/RunJournal.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Keeps the runs of this session as data while the controller runs them: each result it turns
// into a record, on the monotonic clock from START and with its wall-clock time, and the
// monitored voltage. Nothing here sends or shows anything; every record also goes to the run's
// journal file at once. Successive runs are kept apart until Clear().
class RunRecorder : public QObject {
    Q_OBJECT
public:
    struct RunStart {
        std::string instrument;
        int interval = 1;
        std::optional<double> upperOhms, lowerOhms;
    };

    explicit RunRecorder(QObject* parent = nullptr);

    void Begin(const RunStart& start);
    // The result query for record `number` went out now.
    void ResultAsked(int number);
    // The reply to it: a number in ohms, or another text (OVER...) that leaves a gap.
    void ResultTaken(int number, const std::string& text, bool isNumber);
    void VoltageTaken(double volts);
    void End();
    // Takes up the last run again, its line back with the instrument still testing: the records
    // go on in the same run and journal, on the same clock. False when there is no run to take up.
    bool Resume();
    // A result due while the line was away, kept as lost at the moment it was due.
    void ResultMissed(int number, double seconds);
    // Seconds since the current (or last) run's START, on the monotonic clock.
    double SecondsSinceStart() const;
    void Clear();

    bool IsRunning() const { return m_running; }
    const std::vector<Run>& Runs() const { return m_runs; }
    std::string JournalPath() const { return m_journal.Path(); }
    // The key of the current (or last) run, in the first line of its journal: the identity the
    // run is stored under. Made even when no journal could be written.
    const std::string& RunKey() const { return m_journal.Key(); }
    // The last run is over for this program (stored, or its store tried): its journal may now be
    // imported by another. Until then, and across a lost line, the run's journal is owned.
    void ReleaseJournal() { m_journal.Release(); }

    // The journal goes to <application data folder>/runs unless a test points it elsewhere.
    static std::string DefaultJournalFolder();
    void SetJournalFolder(const std::string& folder) { m_journalFolder = folder; }
    const std::string& JournalFolder() const { return m_journalFolder; }

signals:
    // Something of run `index` (in Runs()) changed, or the runs were cleared (index -1).
    void RunChanged(int index);
    // The journal of the current run could not be written, for `reason` (the system's words);
    // raised once per run.
    void JournalFailed(const QString& path, const QString& reason);

private:
    std::int64_t WallMs() const;
    void AddRecord(RunRecord record);
    void RecordLostQuery();
    void JournalFailure();
    // The journal's file was removed while the run went on: it is written anew at its place.
    void KeepRemovedJournal();

    std::vector<Run> m_runs;
    bool m_running = false;
    int m_nextId = 1;
    std::chrono::nanoseconds m_startMonotonic{0};
    std::optional<double> m_lastVolts;
    // The result asked last and whether its reply came.
    struct Asked {
        int number = 0;
        double seconds = 0;
        std::int64_t wallMs = 0;
        bool answered = false;
    };
    std::optional<Asked> m_asked;
    RunJournal m_journal;
    std::string m_journalFolder;
    bool m_journalReported = false;
};
