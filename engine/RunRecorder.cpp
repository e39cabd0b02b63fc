/*
 * Turns the events of a measurement into a run's records, kept in memory and in a journal file at
 * once. Begin() opens a run, and the calls after it work on the last one in m_runs until End()
 * closes it or Resume() reopens it. ResultAsked() notes the moment of a query. Its answer, or the
 * gap it leaves, becomes a record that AddRecord() journals, stores and announces with RunChanged.
 * A failing journal is reported but does not stop the recording.
 */
#include "engine/RunRecorder.h"

#include "engine/Clock.h"
#include "engine/DataFolder.h"
#include "engine/RunCsv.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

RunRecorder::RunRecorder(QObject* parent)
    : QObject(parent), m_journalFolder(DefaultJournalFolder()) {}

std::string RunRecorder::DefaultJournalFolder() {
    return DataFolder() + "/runs";
}

// Only Begin() sets the start, so a resumed run goes on along the same time axis and the time away
// shows as a gap in it.
double RunRecorder::SecondsSinceStart() const {
    return std::chrono::duration<double>(MonotonicNow() - m_startMonotonic).count();
}

std::int64_t RunRecorder::WallMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(WallClockNow().time_since_epoch())
        .count();
}

void RunRecorder::Begin(const RunStart& start) {
    if (m_running)
        End();
    m_startMonotonic = MonotonicNow();
    Run run;
    run.id = m_nextId++;
    run.startWallMs = WallMs();
    run.instrument = start.instrument;
    run.interval = start.interval;
    run.upperOhms = start.upperOhms;
    run.lowerOhms = start.lowerOhms;
    m_runs.push_back(std::move(run));
    m_running = true;
    m_lastVolts.reset();
    m_asked.reset();
    m_journalReported = false;
    if (!m_journal.Begin(m_journalFolder, m_runs.back().startWallMs, start.instrument, CsvHeader()))
        JournalFailure();
    emit RunChanged(static_cast<int>(m_runs.size()) - 1);
}

void RunRecorder::ResultAsked(int number) {
    if (!m_running)
        return;
    // Must come before m_asked is overwritten, or a query still unanswered would vanish without a
    // record.
    RecordLostQuery();
    m_asked = Asked{number, SecondsSinceStart(), WallMs(), false};
}

void RunRecorder::ResultTaken(int number, const std::string& text, bool isNumber) {
    if (!m_running)
        return;
    RunRecord record;
    record.number = number;
    // The reading is the instrument's at the moment it was asked for.
    if (m_asked && m_asked->number == number) {
        record.seconds = m_asked->seconds;
        record.wallMs = m_asked->wallMs;
        // Marked rather than reset, so that RecordLostQuery() leaves it alone while its moment
        // stays at hand for the same number.
        m_asked->answered = true;
    } else {
        record.seconds = SecondsSinceStart();
        record.wallMs = WallMs();
    }
    record.text = text;
    // Text that is no number becomes 0, which the test below turns into a gap.
    const double ohms = isNumber ? std::strtod(text.c_str(), nullptr) : 0;
    // A resistance is positive and finite; anything else is kept as text, as a gap.
    if (std::isfinite(ohms) && ohms > 0)
        record.ohms = ohms;
    else
        record.gap = RecordGap::Unreadable;
    AddRecord(std::move(record));
}

void RunRecorder::VoltageTaken(double volts) {
    if (!m_running)
        return;
    m_lastVolts = volts;
    m_runs.back().volts.push_back({SecondsSinceStart(), volts});
    emit RunChanged(static_cast<int>(m_runs.size()) - 1);
}

void RunRecorder::End() {
    if (!m_running)
        return;
    // Needs the run still open: the gap it may add goes to the journal too.
    RecordLostQuery();
    m_running = false;
    m_runs.back().finished = true;
    // Before the journal is closed, as Removed() can only tell of an open file.
    KeepRemovedJournal();
    m_journal.End();
    emit RunChanged(static_cast<int>(m_runs.size()) - 1);
}

bool RunRecorder::Resume() {
    if (m_running || m_runs.empty())
        return false;
    m_running = true;
    m_runs.back().finished = false;
    // The voltage monitored before the line went says nothing of the time it was away.
    m_lastVolts.reset();
    m_asked.reset();
    if (!m_journal.Resume())
        JournalFailure();
    emit RunChanged(static_cast<int>(m_runs.size()) - 1);
    return true;
}

void RunRecorder::ResultMissed(int number, double seconds) {
    if (!m_running)
        return;
    RunRecord lost;
    lost.number = number;
    lost.seconds = seconds;
    // Reckoned from the run's start: 2.5 s after a start at 1,000,000 ms gives 1,002,500 ms.
    lost.wallMs = m_runs.back().startWallMs + std::llround(seconds * 1000);
    lost.gap = RecordGap::Lost;
    AddRecord(std::move(lost));
}

void RunRecorder::Clear() {
    if (m_running)
        End();
    m_runs.clear();
    // No run is left to point to, hence -1. Numbering goes on from m_nextId.
    emit RunChanged(-1);
}

// A result asked for whose reply never made a record leaves a gap in the numbers.
void RunRecorder::RecordLostQuery() {
    if (!m_asked || m_asked->answered)
        return;
    RunRecord lost;
    lost.number = m_asked->number;
    lost.seconds = m_asked->seconds;
    lost.wallMs = m_asked->wallMs;
    lost.gap = RecordGap::Lost;
    // Reset before the record is added, so that one query leaves no second gap.
    m_asked.reset();
    AddRecord(std::move(lost));
}

void RunRecorder::AddRecord(RunRecord record) {
    record.volts = m_lastVolts;
    Run& run = m_runs.back();
    if (m_journal.IsOpen() && !m_journal.Append(CsvRow(record, run.id)))
        JournalFailure();
    run.records.push_back(record);
    // After push_back, because a new journal is written from run.records and must include this
    // row.
    KeepRemovedJournal();
    emit RunChanged(static_cast<int>(m_runs.size()) - 1);
}

// Every row taken so far goes into the new file, so that the journal holds the whole run
// again, under its own key.
void RunRecorder::KeepRemovedJournal() {
    if (!m_journal.IsOpen() || !m_journal.Removed())
        return;
    const Run& run = m_runs.back();
    std::string content = CsvHeader();
    for (const RunRecord& record : run.records)
        content += CsvRow(record, run.id);
    if (!m_journal.WriteAnew(content))
        JournalFailure();
}

void RunRecorder::JournalFailure() {
    const int cause = errno; // the failed call's, before anything else can change it
    if (m_journalReported)
        return;
    m_journalReported = true;
    // The path is empty when Begin() could create no file; the folder is named instead.
    const std::string path = m_journal.Path().empty() ? m_journalFolder : m_journal.Path();
    emit JournalFailed(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(cause)));
}
