#include "app/KestoDlg.h"

#include "app/HistorySettingsForm.h"
#include "app/HistoryWindow.h"
#include "app/KestoDlgText.h"
#include "app/ProcedureWindow.h"
#include "app/RunRecordLine.h"
#include "app/TestRecordForm.h"
#include "app/TrendWindow.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "history/JournalFiles.h"
#include "history/PendingImport.h"
#include "history/RunArchiver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// The History button sits just below the Trend button (y 218, 36 high), in dialog units.
constexpr int kHistoryButtonY = 258;
// The run's asset line sits in the Monitor box's title row, after its title and above the
// State, up to the Test box's right edge (457), in dialog units; no control of the template
// moves.
constexpr int kRunRecordX = 284;
constexpr int kRunRecordY = 49;
constexpr int kRunRecordWidth = 172;
constexpr int kRunRecordHeight = 9;

// A stack of record cards, the picture of a history.
void DrawHistoryIcon(QPainter& painter) {
    for (int card = 2; card >= 0; --card) {
        const QRectF rect(4 + card * 3, 4 + card * 4, 20, 16);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(card == 0 ? QColor(255, 255, 255) : QColor(215, 225, 240));
        painter.drawRoundedRect(rect, 2, 2);
    }
    painter.setPen(QPen(QColor(0, 90, 200), 2));
    for (int line = 0; line < 3; ++line)
        painter.drawLine(QPointF(8, 9 + line * 4), QPointF(20, 9 + line * 4));
}

// Why the history cannot be used, in the window's words.
QString ProblemText(const HistoryStore& store) {
    const StoreError& error = store.Error();
    const QString where = QString::fromStdString(store.ShownLocation());
    const QString detail = QString::fromStdString(error.detail);
    switch (error.problem) {
    case StoreProblem::Unreachable:
        return KestoDlgText(
                   "The history (%1) cannot be reached: %2\nRuns are kept in their journals and "
                   "stored as soon as it is back.")
            .arg(where, detail);
    case StoreProblem::NotADatabase:
        return KestoDlgText(
                   "%1 is not a history database; it may be damaged. It was left as it is, and "
                   "the program works on without a history.")
            .arg(where);
    case StoreProblem::TooNew:
        return KestoDlgText(
                   "The history (%1) was made by a newer version of this program. It was left as "
                   "it is, and the program works on without a history.")
            .arg(where);
    case StoreProblem::Failed:
        return KestoDlgText(
                   "The history (%1) refused the test: %2\nThe run is kept in its journal.")
            .arg(where, detail);
    case StoreProblem::DiskFull:
        return KestoDlgText("The disk holding the history (%1) is full: %2\nRuns are kept in their "
                            "journals and stored as soon as there is room.")
            .arg(where, detail);
    case StoreProblem::ReadOnlyFile:
        return KestoDlgText("The history (%1) cannot be written: %2\nRuns are kept in their "
                            "journals.")
            .arg(where, detail);
    case StoreProblem::ReadOnlyMount:
        return KestoDlgText("The history (%1) cannot be written: its file system is mounted "
                            "read-only.\nRuns are kept in their journals.")
            .arg(where);
    case StoreProblem::Gone:
        return KestoDlgText("The history (%1) is gone: %2\nNothing was stored there; the run is "
                            "kept in its journal.")
            .arg(where, detail);
    case StoreProblem::TooOld: // only a read-only store finds one: the window upgrades it
    case StoreProblem::None:
        break;
    }
    return {};
}

// What the History window says of a store it cannot show; nothing when the store is open.
QString UnavailableText(const HistoryStore& store) {
    return store.IsOpen() ? QString() : ProblemText(store);
}

std::vector<std::string> AssetIdsOf(HistoryStore& store) {
    std::vector<std::string> ids;
    if (store.IsOpen())
        for (const AssetSummary& summary : store.FindAssets({}))
            ids.push_back(summary.asset.id);
    return ids;
}

// The test record form over the history: asset IDs completed from it, an asset it knows filled
// from its last test; with `keep`, "Keep for the next runs" as it stands there, and what the
// engineer ticked. The record entered, or nothing when the engineer cancelled.
std::optional<TestRecord> AskTestRecord(RunArchiver& archiver, const TestRecord& initial,
                                        QWidget* parent, bool* keep = nullptr) {
    TestRecordForm form(
        initial, [&archiver] { return AssetIdsOf(archiver.Store()); },
        [&archiver](const std::string& id) {
            return archiver.StoreOpen() ? archiver.Store().LastRecord(id) : std::nullopt;
        },
        parent);
    if (keep)
        form.OfferKeep(*keep);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    if (keep)
        *keep = form.Kept();
    return form.Record();
}

// The record a journal without an asset starts from on import: empty, but for the instrument
// it was recorded on, as the journal names it.
TestRecord JournalStartRecord(const std::string& path) {
    TestRecord record;
    if (const std::optional<TestRun> run = ReadJournal(path).run)
        record.conditions.instrument = run->instrument;
    return record;
}

} // namespace

void CKestoDlg::CreateHistoryControls() {
    const HistorySettings settings = HistorySettings::Load();
    m_pArchiver = std::make_unique<RunArchiver>(*m_pRuns, settings, settings.DatabaseInUse());
    if (!m_pArchiver->OpenStore())
        ReportHistoryProblem();
    connect(m_pArchiver.get(), &RunArchiver::StoreFailed, this, [this] { ReportHistoryProblem(); });
    // Said after the tick that met it, as a journal that cannot be written is: a message box
    // runs the event loop, and no tick may run inside another.
    connect(
        m_pArchiver.get(), &RunArchiver::TestFileFailed, this,
        [this](const QString& path, const QString& reason) {
            framework::MessageBox(
                this,
                KestoDlgText("The test record cannot be written beside the run's journal (%1). The "
                             "run goes on; should it not reach the history, its journal is kept "
                             "without the asset, to be attached on import.")
                    .arg(path + ": " + reason));
        },
        Qt::QueuedConnection);
    // A store that was away and is back says so in the History window as well.
    connect(m_pArchiver.get(), &RunArchiver::Stored, this, [this] { ShowHistoryStore(); });

    m_btnHistory =
        AddWindowButton(kHistoryButtonY, DrawHistoryIcon,
                        KestoDlgText("History window: the tests of each asset (Ctrl+H)"),
                        KestoDlgText("History window"), QKeySequence(Qt::CTRL | Qt::Key_H),
                        &CKestoDlg::OpenHistoryWindow);

    m_labelRunRecord = new QLabel(this);
    m_labelRunRecord->setObjectName(QStringLiteral("runRecord"));
    m_labelRunRecord->setGeometry(
        Units().ToPixels(kRunRecordX, kRunRecordY, kRunRecordWidth, kRunRecordHeight));
    m_labelRunRecord->show();
    ShowRunRecord();
}

void CKestoDlg::OpenHistoryWindow() {
    if (!m_pHistoryWnd) {
        HistoryStore& store = m_pArchiver->Store();
        m_pHistoryWnd =
            new HistoryWindow(&store, m_pArchiver->Settings(), UnavailableText(store), this);
        connect(m_pHistoryWnd, &HistoryWindow::ImportRequested, this,
                [this](const QString& path) { ImportJournalFile(framework::FromQString(path)); });
        connect(m_pHistoryWnd, &HistoryWindow::SettingsRequested, this,
                &CKestoDlg::OpenHistorySettings);
        connect(m_pHistoryWnd, &HistoryWindow::ProcedureRequested, this,
                &CKestoDlg::OpenProcedureFor);
    }
    m_pHistoryWnd->show();
    m_pHistoryWnd->raise();
    m_pHistoryWnd->activateWindow();
}

void CKestoDlg::OpenHistorySettings() {
    HistorySettingsForm form(m_pArchiver->Settings(),
                             m_pHistoryWnd ? static_cast<QWidget*>(m_pHistoryWnd) : this);
    if (form.exec() != QDialog::Accepted)
        return;
    const HistorySettings settings = *form.Settings();
    settings.Save();
    if (!m_pArchiver->ChangeSettings(settings, settings.DatabaseInUse()))
        ReportHistoryProblem();
    ShowHistoryStore();
}

void CKestoDlg::ShowHistoryStore() {
    if (m_pHistoryWnd)
        m_pHistoryWnd->ShowStoreState(m_pArchiver->Settings(),
                                      UnavailableText(m_pArchiver->Store()));
}

void CKestoDlg::ConnectTestRecordForm(TrendWindow& trend) {
    connect(&trend, &TrendWindow::TestRecordRequested, this, [this] { OpenTestRecordForm(); });
}

void CKestoDlg::OpenTestRecordForm() {
    RunArchiver& archiver = *m_pArchiver;
    // The record of the next run, on the instrument connected (else that of the last run), so
    // that a calibration date typed is that instrument's.
    TestRecord initial = m_runRecord.Next();
    const TestConditions& last = archiver.Record().conditions;
    initial.conditions.instrument = m_strDeviceId.empty() ? last.instrument : m_strDeviceId;
    initial.conditions.testVolts = last.testVolts;
    bool keep = m_runRecord.Kept();
    const std::optional<TestRecord> record = AskTestRecord(
        archiver, initial, m_pTrendWnd ? static_cast<QWidget*>(m_pTrendWnd) : this, &keep);
    if (record)
        TakeTestRecord(*record, keep);
}

void CKestoDlg::TakeTestRecord(const TestRecord& record, bool keep) {
    RunArchiver& archiver = *m_pArchiver;
    m_runRecord.Give(record, keep);
    // A procedure's steps are filed under its own records: this one waits for the next run.
    if (!ProcedureRunning()) {
        if (m_pRuns->IsRunning()) {
            // The run going on takes it, beside its journal at once.
            archiver.SetRecord(m_runRecord.TakeForRun(m_strDeviceId));
        } else if (m_bLastRunUnfiled &&
                   framework::AskYesNo(
                       this, tr("The run that just ended has no asset and stays in its journal. "
                                "File it under %1?")
                                 .arg(QString::fromStdString(record.asset.id)))) {
            // Attached on the instrument it was made with; the History window hears of it from
            // the archiver.
            archiver.SetRecord(m_runRecord.TakeForRun(archiver.Record().conditions.instrument));
            m_bLastRunUnfiled = false;
            archiver.StoreLastRun();
        }
    }
    ShowRunRecord();
}

bool CKestoDlg::ProcedureRunning() const {
    return m_pProcedureWnd && m_pProcedureWnd->Running();
}

void CKestoDlg::ShowRunRecord() {
    const bool procedure = ProcedureRunning();
    const bool goingOn = procedure || m_pRuns->IsRunning();
    // A run that began has its record in the archiver, a procedure's step included.
    const TestRecord& record = goingOn ? m_pArchiver->Record() : m_runRecord.Next();
    const RunRecordLine::Run run = goingOn ? RunRecordLine::Run::GoingOn : RunRecordLine::Run::Next;
    const bool kept = m_runRecord.Kept() && !procedure;
    RunRecordLine::Show(*m_labelRunRecord, record, run, kept);
    if (m_pTrendWnd)
        m_pTrendWnd->ShowRunRecord(record, run, kept);
}

void CKestoDlg::ImportJournalFile(const std::string& path) {
    RunArchiver& archiver = *m_pArchiver;
    const double reference = archiver.Settings().otherReferenceC;
    ImportResult result = ImportJournal(archiver.Store(), path, std::nullopt, reference);
    if (result.outcome == ImportOutcome::NoAsset) {
        // A run made without an asset: the engineer names it now.
        // Neither the record of the window's runs nor the connected instrument is the journal's.
        const std::optional<TestRecord> record =
            AskTestRecord(archiver, JournalStartRecord(path), m_pHistoryWnd);
        if (!record)
            return;
        result = ImportJournal(archiver.Store(), path, record, reference);
    }
    switch (result.outcome) {
    case ImportOutcome::Stored:
        if (m_pHistoryWnd)
            m_pHistoryWnd->Refresh();
        if (!result.warning.empty())
            framework::MessageBox(this, KestoDlgText("The run is stored as test %1; %2.")
                                            .arg(result.testId.value_or(0))
                                            .arg(QString::fromStdString(result.warning)));
        break;
    case ImportOutcome::AlreadyStored:
        framework::MessageBox(this,
                              KestoDlgText("This run is already in the history (%1).")
                                  .arg(QString::fromStdString(archiver.Store().ShownLocation())));
        break;
    case ImportOutcome::InUse:
    case ImportOutcome::Unreadable:
        framework::MessageBox(this, KestoDlgText("This file cannot be imported: %1")
                                        .arg(QString::fromStdString(result.detail)));
        break;
    case ImportOutcome::StoreFailed:
        framework::MessageBox(this, ProblemText(archiver.Store()));
        break;
    case ImportOutcome::NoAsset:
        break;
    }
}

void CKestoDlg::ArchiveRunEvent(EngineEvent event) {
    if (event == EngineEvent::RunRecording) {
        // The run takes the record given for it (a procedure's step has set its own); the
        // archiver keeps it for this run until it is stored.
        if (!ProcedureRunning())
            m_pArchiver->SetRecord(m_runRecord.TakeForRun(m_strDeviceId));
        m_bLastRunUnfiled = false;
        m_pArchiver->SetInstrument(*this);
        m_pArchiver->RunBegan();
        ShowRunRecord();
    } else if (event == EngineEvent::RunControlsFreed) {
        const RunEnding ending = m_bLineLost            ? RunEnding::LineLost
                                 : m_stop.Unconfirmed() ? RunEnding::StopUnconfirmed
                                                        : RunEnding::Stopped;
        // Stored once the tick that ended the run is over: a store may take a moment, and a
        // message about it runs an event loop, which no tick may run inside.
        QTimer::singleShot(0, this, [this, ending] {
            m_pArchiver->RunEnded(ending);
            m_bLastRunUnfiled = m_pArchiver->Record().asset.id.empty();
            ShowRunRecord();
        });
    }
}

void CKestoDlg::ReportHistoryProblem() {
    QTimer::singleShot(0, this,
                       [this] { framework::MessageBox(this, ProblemText(m_pArchiver->Store())); });
}

void CKestoDlg::ReportDataFolderMove(const DataFolderMove& move) {
    const QString from = QString::fromStdString(move.from);
    const QString to = QString::fromStdString(move.to);
    QString text;
    switch (move.outcome) {
    case DataFolderMove::Outcome::NothingToMove:
        return;
    case DataFolderMove::Outcome::Moved:
        text = tr("The data folder moved from %1 to %2.").arg(from, to);
        break;
    case DataFolderMove::Outcome::BothExist:
        text = tr("The data folder is %1. The former one, %2, is there too and was left as it is: "
                  "move what it holds by hand.")
                   .arg(to, from);
        break;
    case DataFolderMove::Outcome::NotAFolder:
        text = tr("%1 is not a folder and was left as it is; the data folder is %2.").arg(from, to);
        break;
    case DataFolderMove::Outcome::Failed:
        text = tr("The data folder %1 could not be moved to %2 (%3): it is left as it is and still "
                  "used; move it by hand.")
                   .arg(from, to, QString::fromStdString(move.reason));
        break;
    }
    framework::MessageBox(this, text);
}
