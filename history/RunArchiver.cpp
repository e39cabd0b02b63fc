#include "history/RunArchiver.h"

#include "engine/RunRecorder.h"
#include "engine/SessionState.h"
#include "history/PendingImport.h"
#include "history/StoreLocation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

RunArchiver::RunArchiver(RunRecorder& runs, HistorySettings settings, std::string location,
                         QObject* parent)
    : QObject(parent), m_runs(runs), m_settings(std::move(settings)),
      m_location(std::move(location)) {
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &RunArchiver::Retry);
}

bool RunArchiver::OpenStore() {
    // A failed open is only returned to the caller: it starts no retry and emits no StoreFailed.
    if (!m_store.Open(m_location))
        return false;
    ImportPending();
    return true;
}

bool RunArchiver::ChangeSettings(HistorySettings settings, std::string location) {
    m_settings = std::move(settings);
    if (location == m_location && m_store.IsOpen())
        return true;
    m_store.Close();
    m_location = std::move(location);
    // Cleared before OpenStore, whose import may fail at once and should then be reported for the
    // new database.
    m_failureReported = false;
    return OpenStore();
}

void RunArchiver::SetRecord(const TestRecord& record) {
    m_record = record;
    // A record given while the run goes on goes beside its journal at once, as at the start.
    if (m_inRun)
        WriteStartTestFile();
}

void RunArchiver::SetInstrument(const SessionState& session) {
    TestConditions& conditions = m_record.conditions;
    conditions.instrument = session.m_strDeviceId;
    // The voltage setting is read back as whole volts; empty before it was read.
    conditions.testVolts = session.m_strVoltage.empty()
                               ? std::nullopt
                               : std::optional(std::strtod(session.m_strVoltage.c_str(), nullptr));
    // A date already in the record is kept. The instrument has to be set above first, since the
    // lookup goes by it.
    if (conditions.calibrationDue.empty() && m_store.IsOpen())
        conditions.calibrationDue = m_store.CalibrationDue(conditions.instrument);
}

void RunArchiver::RunBegan() {
    m_inRun = true;
    m_testFileFailed = false;
    // With the ending cleared, neither StoreLastRun nor Retry tries to store a run while this one
    // goes on.
    m_lastEnding.reset();
    m_lastStoredId.reset();
    WriteStartTestFile();
}

void RunArchiver::WriteStartTestFile() {
    const std::string journal = m_runs.JournalPath();
    if (m_record.asset.id.empty() || m_runs.Runs().empty() || journal.empty())
        return;
    WriteRunTestFile(journal, RunTestFile(std::nullopt));
}

TestFile RunArchiver::RunTestFile(std::optional<RunEnding> ending) const {
    const Run& run = m_runs.Runs().back();
    const std::string& location = m_location.empty() ? HistoryStore::DefaultLocation() : m_location;
    return {m_record, run.interval, run.startWallMs, ending,
            HistoryName{m_store.HistoryId(), ParseStoreLocation(location).shown}};
}

void RunArchiver::WriteRunTestFile(const std::string& journal, const TestFile& file) {
    if (WriteTestFile(journal, file) || m_testFileFailed)
        return;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    m_testFileFailed = true;
    emit TestFileFailed(QString::fromStdString(TestFilePath(journal)), reason);
}

void RunArchiver::RunEnded(RunEnding ending) {
    if (!m_inRun)
        return;
    m_inRun = false;
    m_lastEnding = ending;
    if (!m_record.asset.id.empty()) {
        StoreFinished();
        if (!m_retry.isActive())
            m_failureReported = false;
    }
    // Its own store tried: should it have failed, the next program to start may import it.
    m_runs.ReleaseJournal();
}

std::optional<std::int64_t> RunArchiver::StoreLastRun() {
    if (!m_lastEnding || m_record.asset.id.empty())
        return std::nullopt;
    // A run already stored keeps its id, so calling this twice does not store it twice.
    if (!m_lastStoredId)
        StoreFinished();
    return m_lastStoredId;
}

void RunArchiver::StoreFinished() {
    if (m_runs.Runs().empty())
        return;
    const Run& run = m_runs.Runs().back();
    const bool open = m_store.IsOpen() || m_store.Open(m_location);
    // The test file says how the run ended and (now that it may be open) which history it is
    // for, so that an import later stores it the same way and in the same place.
    const std::string journal = m_runs.JournalPath();
    if (!journal.empty())
        WriteRunTestFile(journal, RunTestFile(m_lastEnding));
    if (!open) {
        Failed();
        return;
    }
    m_lastStoredId = m_store.StoreTest(
        m_record, TestRunOf(run, m_runs.RunKey(), m_lastEnding.value_or(RunEnding::Stopped)),
        m_settings.otherReferenceC);
    if (!m_lastStoredId) {
        Failed();
        return;
    }
    emit Stored();
}

int RunArchiver::ImportPending() {
    // The run going on is this program's own (its journal is held): it is left alone.
    const PendingImport pending =
        ImportPendingJournals(m_store, m_runs.JournalFolder(), m_settings.otherReferenceC);
    if (pending.stored > 0)
        emit Stored();
    if (pending.failed)
        Failed();
    return pending.stored;
}

void RunArchiver::Failed() {
    // Starting a running timer begins its interval anew: at 30 s, a second failure after 20 s
    // moves the next try to 50 s after the first.
    m_retry.start();
    if (!m_failureReported) {
        m_failureReported = true;
        emit StoreFailed();
    }
}

void RunArchiver::Retry() {
    // Stopped first, so that a timer found active further down means a step of this very try has
    // failed.
    m_retry.stop();
    if (!m_store.IsOpen() && !m_store.Open(m_location)) {
        Failed();
        return;
    }
    if (m_lastEnding && !m_lastStoredId && !m_record.asset.id.empty())
        StoreFinished();
    // Skipped when the store has just refused the last run; the journals wait for the next try.
    if (!m_retry.isActive())
        ImportPending();
    // Everything went in: a failure later is worth a message again.
    if (!m_retry.isActive())
        m_failureReported = false;
}
