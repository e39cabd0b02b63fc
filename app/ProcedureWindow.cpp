/*
 * Takes a test procedure from its file to a verdict on the screen. Start reads the chosen file,
 * fills in the voltages it leaves open, settles the record the runs are filed under and hands the
 * steps to a ProcedureRunner. From then on OnReceiveTick and OnEngineEvent feed the runner, and
 * its two hooks report back: one gives the archiver the record before a run, the other refreshes
 * the table and queues the prompt or the closing work. The runner is kept after its end, until the
 * next Start replaces it, because Summary judges the result from its outcomes and the session's
 * runs.
 */
#include "app/ProcedureWindow.h"

#include "app/FigureText.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/RunRecordPlan.h"
#include "app/StepPromptDialog.h"
#include "engine/InstrumentEngine.h"
#include "engine/ProcedureCatalog.h"
#include "engine/ProcedureFile.h"
#include "engine/SendKinds.h"
#include "engine/SessionState.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "history/HistorySettings.h"
#include "history/ProcedurePlan.h"
#include "history/ProcedureResult.h"
#include "history/RunArchiver.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

QString StepStateText(StepState state) {
    switch (state) {
    case StepState::Waiting:
        return ProcedureWindow::tr("waiting");
    case StepState::Asking:
        return ProcedureWindow::tr("asking");
    case StepState::Setting:
        return ProcedureWindow::tr("setting");
    case StepState::Testing:
        return ProcedureWindow::tr("testing");
    case StepState::Discharging:
        return ProcedureWindow::tr("discharging");
    case StepState::Done:
        return ProcedureWindow::tr("done");
    case StepState::EndedEarly:
        return ProcedureWindow::tr("ended early");
    case StepState::NotRun:
        return ProcedureWindow::tr("not run");
    }
    return {};
}

// Gives the sentence that opens the summary. The switch has no default, so a compiler can warn
// when a new ProcedureEnd has no text; a value outside the enum falls through to the empty string
// at the end.
QString EndText(ProcedureEnd end) {
    switch (end) {
    case ProcedureEnd::None:
        return {};
    case ProcedureEnd::Completed:
        return ProcedureWindow::tr("Completed.");
    case ProcedureEnd::EndedEarly:
        return ProcedureWindow::tr("Ended early: the instrument stopped a step before its time.");
    case ProcedureEnd::Breakdown:
        return ProcedureWindow::tr(
            "Ended at a breakdown: a reading fell below a tenth of the one before.");
    case ProcedureEnd::BelowLowerLimit:
        return ProcedureWindow::tr("Ended below the lower limit: no higher voltage was applied.");
    case ProcedureEnd::Aborted:
        return ProcedureWindow::tr("Aborted.");
    case ProcedureEnd::ConnectionEnded:
        return ProcedureWindow::tr("The connection ended.");
    case ProcedureEnd::NotStopped:
        return ProcedureWindow::tr(
            "Not started: the instrument was not read in the stop state before a step.");
    case ProcedureEnd::InstrumentSilent:
        return ProcedureWindow::tr("Ended: the instrument stopped answering, and did not confirm "
                                   "the stop command sent. It may still be testing.");
    case ProcedureEnd::VoltageNotHeld:
        return ProcedureWindow::tr("Ended: the monitored voltage was not within %1 % of the "
                                   "step's voltage from %2 s past the delay time on (or none "
                                   "was monitored); the step was stopped.")
            .arg(QString::number(kVoltageTolerance * 100), QString::number(kVoltageDueSeconds));
    case ProcedureEnd::TooFewReadings:
        return ProcedureWindow::tr("Ended: a step gave fewer than %1 readings, so a breakdown "
                                   "could not be ruled out.")
            .arg(kReadingsNeeded);
    case ProcedureEnd::LimitNotJudged:
        return ProcedureWindow::tr("Ended: a step's last record held no reading to judge the "
                                   "lower limit by; no higher voltage was applied.");
    case ProcedureEnd::NoMeasureTime:
        return ProcedureWindow::tr(
            "Not started: a step has no duration, and the instrument's measure time is 0 or too "
            "short for its interval, so the instrument would not end it. Give it a duration.");
    }
    return {};
}

// Whole minutes are shown as minutes, the rest as seconds: 600 gives "10 min", 90 gives "90 s". A
// step without a duration leaves the end of the run to the instrument's own measure time.
QString DurationText(const ProcedureStep& step) {
    if (!step.durationSeconds)
        return ProcedureWindow::tr("instrument's time");
    const int seconds = *step.durationSeconds;
    return seconds % 60 == 0 ? ProcedureWindow::tr("%1 min").arg(seconds / 60)
                             : ProcedureWindow::tr("%1 s").arg(seconds);
}

// `step` counts from 0 and must lie within the steps; the title counts from 1, so step 0 of three
// reads "Step 1 of 3". A voltage still open would show as 0 V, but AskVoltages has filled them all
// before a runner exists.
QString StepTitle(const Procedure& procedure, std::size_t step) {
    const ProcedureStep& s = procedure.steps[step];
    // All in one arg(): a point holding "%1" is shown as typed.
    return ProcedureWindow::tr("Step %1 of %2: %3 at %4 V")
        .arg(QString::number(step + 1), QString::number(procedure.steps.size()),
             QString::fromStdString(s.point), QString::number(s.volts.value_or(0)));
}

} // namespace

// The layout has to come before the list: filling the list fires the combo box's signal, whose
// handler writes to the table and the result label. Qt::Window makes this a window of its own
// although it has a parent.
ProcedureWindow::ProcedureWindow(InstrumentEngine& engine, SessionState& state,
                                 RunArchiver* archiver, RunRecordPlan& plan, QWidget* parent)
    : QWidget(parent, Qt::Window), m_engine(engine), m_state(state), m_archiver(archiver),
      m_plan(plan) {
    setWindowTitle(tr("Procedure"));
    BuildLayout();
    FillProcedureList();
    // Offers the asset of the main window's next run. Left as it is, it lets RecordFor ask the
    // plan for the record entered for that asset.
    m_asset->setText(QString::fromStdString(m_plan.Next().asset.id));
    resize(900, 600);
}

ProcedureWindow::~ProcedureWindow() = default;

void ProcedureWindow::BuildLayout() {
    m_procedures = new QComboBox(this);
    // The choice can also change through Choose while a procedure runs. The table then has to keep
    // the rows of the running steps, since ShowState writes their states by row number.
    connect(m_procedures, &QComboBox::currentIndexChanged, this, [this] {
        if (!Running())
            ShowSteps();
    });
    auto* file = new QPushButton(tr("File..."), this);
    connect(file, &QPushButton::clicked, this, &ProcedureWindow::ChooseFile);
    m_asset = new QLineEdit(this);
    m_asset->setPlaceholderText(tr("asset ID (stored in the history)"));
    m_start = new QPushButton(tr("Start"), this);
    connect(m_start, &QPushButton::clicked, this, &ProcedureWindow::Start);
    m_abort = new QPushButton(tr("Abort"), this);
    m_abort->setEnabled(false);
    m_abort->setToolTip(tr("Stops the step under way at once and ends the procedure"));
    connect(m_abort, &QPushButton::clicked, this, &ProcedureWindow::Abort);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Procedure:"), this));
    top->addWidget(m_procedures, 1);
    top->addWidget(file);
    top->addWidget(new QLabel(tr("Asset:"), this));
    top->addWidget(m_asset, 1);
    top->addWidget(m_start);
    top->addWidget(m_abort);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setHorizontalHeaderLabels(
        {tr("Step"), tr("Point"), tr("Voltage"), tr("Duration"), tr("State")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_plot = new QCustomPlot(this);
    m_plot->setMinimumSize(400, 300);
    m_instrument = new QLabel(this);
    m_result = new QLabel(this);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(m_table, 1);
    sideLayout->addWidget(m_instrument);
    sideLayout->addWidget(m_result);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(side);
    splitter->addWidget(m_plot);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    // No runner exists yet, so this sets only the instrument's state label.
    ShowState();
}

// Adding the first entry already selects it and shows its steps through the signal. The call at
// the end also covers an empty list, where no signal comes. Each item carries the file path as its
// data, which is what ShowSteps and Start read.
void ProcedureWindow::FillProcedureList() {
    for (const ProcedureEntry& entry : ProcedureCatalog().List())
        m_procedures->addItem(QString::fromStdString(entry.name),
                              QString::fromStdString(entry.path));
    ShowSteps();
}

// Looks through the items first, by shown name or by path, and only then asks the catalog. An
// entry found there is added under its path as both text and data, so that choosing the same path
// again selects that item instead of adding another.
bool ProcedureWindow::Choose(const QString& nameOrPath) {
    for (int index = 0; index < m_procedures->count(); ++index)
        if (m_procedures->itemText(index) == nameOrPath ||
            m_procedures->itemData(index).toString() == nameOrPath) {
            m_procedures->setCurrentIndex(index);
            return true;
        }
    const std::optional<ProcedureEntry> entry = ProcedureCatalog().Find(nameOrPath.toStdString());
    if (!entry)
        return false;
    m_procedures->addItem(QString::fromStdString(entry->path), QString::fromStdString(entry->path));
    m_procedures->setCurrentIndex(m_procedures->count() - 1);
    return true;
}

void ProcedureWindow::SetAssetId(const QString& assetId) {
    m_asset->setText(assetId);
}

void ProcedureWindow::ChooseFile() {
    framework::FileDialogRequest request;
    request.save = false;
    request.filter = "Procedures (*.toml)|*.toml||";
    // A cancelled dialog gives no path and changes nothing. Going through Choose means a file
    // already listed under the same path is selected, not listed twice.
    if (const std::optional<std::string> path = framework::GetServices().fileDialog(this, request))
        Choose(QString::fromStdString(*path));
}

// The steps of the procedure chosen, as its file says; a file with a mistake says where.
void ProcedureWindow::ShowSteps() {
    // Cleared before the file is read, so that no steps of the former choice stay beside an error
    // text or an empty choice.
    m_table->setRowCount(0);
    m_result->clear();
    const QString path = m_procedures->currentData().toString();
    if (path.isEmpty())
        return;
    auto parsed = ReadProcedureFile(path.toStdString());
    if (const auto* error = std::get_if<ProcedureFileError>(&parsed)) {
        m_result->setText(QString::fromStdString(ErrorText(path.toStdString(), *error)));
        return;
    }
    const Procedure& procedure = std::get<Procedure>(parsed);
    m_table->setRowCount(static_cast<int>(procedure.steps.size()));
    for (std::size_t n = 0; n < procedure.steps.size(); ++n) {
        const ProcedureStep& step = procedure.steps[n];
        const int row = static_cast<int>(n);
        // One cell per Column value and in that order, as the loop below uses the column number as
        // the index. A column added to the enum needs its cell here, or the loop reads past the
        // array.
        const QString cells[] = {QString::number(n + 1), QString::fromStdString(step.point),
                                 step.volts ? tr("%1 V").arg(*step.volts) : tr("asked"),
                                 DurationText(step), StepStateText(StepState::Waiting)};
        for (int column = 0; column < ColumnCount; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        m_table->item(row, ColumnPoint)->setToolTip(QString::fromStdString(step.prompt));
    }
    m_table->resizeColumnsToContents();
}

// Fills the open voltages in place. On a cancel some steps may already be filled, which does no
// harm because Start then drops its copy and the file is untouched.
bool ProcedureWindow::AskVoltages(Procedure& procedure) {
    std::vector<std::string> buttons;
    for (const char* volts : {"25", "50", "100", "125", "250", "500", "1000"})
        buttons.push_back(std::string(volts) + " V");
    buttons.push_back(framework::FromQString(tr("Cancel")));
    for (ProcedureStep& step : procedure.steps) {
        if (step.volts)
            continue;
        const int chosen = framework::GetServices().askChoice(
            this,
            framework::FromQString(
                tr("The test voltage for %1:").arg(QString::fromStdString(step.point))),
            buttons);
        // Cancel is the last button: with seven voltages it has index 7, and 7 + 1 reaches the
        // count of 8. A negative answer is treated as a cancel too.
        if (chosen < 0 || chosen + 1 >= static_cast<int>(buttons.size()))
            return false;
        // atoi stops at the first character that is no digit, so "250 V" gives 250. The button
        // texts must therefore begin with the number. The value goes to this step and to the other
        // open steps of the same point, which the outer loop then skips; steps with a voltage of
        // their own keep it.
        const int volts = std::atoi(buttons[static_cast<std::size_t>(chosen)].c_str());
        // A point is asked once.
        for (ProcedureStep& same : procedure.steps)
            if (same.point == step.point && !same.volts)
                same.volts = volts;
    }
    return true;
}

// All refusals come before anything is changed, so a false return leaves the window and the last
// result as they were. The checks that need no answer from the operator run first, and the
// voltages are asked only once the file has been read without a mistake.
bool ProcedureWindow::Start() {
    const auto refuse = [this](const QString& why) {
        framework::MessageBox(this, why);
        return false;
    };
    if (Running())
        return refuse(tr("A procedure is under way."));
    if (!m_state.m_pCom->IsOpen())
        return refuse(tr("Open the connection to the instrument in the main window first."));
    // Covers both the read-back this window still owes after its last procedure and one already in
    // progress in the session.
    if (m_readBackDue || m_state.m_nReadbackStep < ReadbackStep::Over)
        return refuse(tr("The instrument's settings are being read; start again in a moment."));
    if (m_state.m_bMeasuring)
        return refuse(tr("A run is under way: stop it first."));
    if (m_state.m_strDataOut != "OFF")
        return refuse(tr("The instrument sends data of its own: set Data Out to OFF first."));
    const std::string path = m_procedures->currentData().toString().toStdString();
    auto parsed = ReadProcedureFile(path);
    if (const auto* error = std::get_if<ProcedureFileError>(&parsed))
        return refuse(QString::fromStdString(ErrorText(path, *error)));
    Procedure procedure = std::get<Procedure>(std::move(parsed));
    if (!AskVoltages(procedure))
        return false;

    // A new key for each start. It goes into the place of each step's record, which ties the
    // separate runs together as one test and keeps a repeat of the same procedure apart.
    m_testKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    m_record = RecordFor(m_asset->text().trimmed().toStdString());
    m_finished = false;
    m_abandoned = false;
    ProcedureRunner::Hooks hooks;
    hooks.beforeRun = [this](std::size_t step) {
        // The count belongs to one run. Starting from 0 makes ShowLiveCurve wait for the new run's
        // first reading, with the former step's curve standing until then.
        m_curveRecords = 0;
        if (!m_archiver)
            return;
        // The place is set on a copy, so m_record stays free of any step's place and serves the
        // next step and Summary unchanged.
        TestRecord record = m_record;
        record.place = PlaceOfStep(m_testKey, m_runner->Steps(), step);
        m_archiver->SetRecord(record);
    };
    hooks.changed = [this] {
        ShowState();
        // Put after the tick that asked: a dialog must not open inside a tick.
        if (m_runner && m_runner->Asking() && !m_prompt)
            QTimer::singleShot(0, this, &ProcedureWindow::ShowPrompt);
        // The hook may fire again before the queued call has run, so more than one can be waiting;
        // m_finished lets only the first do its work. With this window as the timer's context, a
        // call still waiting when the window is destroyed is dropped.
        if (m_runner && m_runner->Over() && !m_finished)
            QTimer::singleShot(0, this, &ProcedureWindow::Finished);
    };
    m_runner = std::make_unique<ProcedureRunner>(procedure, m_engine, m_state, std::move(hooks));
    // Rebuilds the rows with all states at "waiting" and clears the last verdict. It must come
    // before Begin, as ShowState only fills in rows that exist. The rows come from the file again,
    // so a voltage answered just now still reads "asked" there, while the prompt and curve titles
    // give its value.
    ShowSteps();
    m_procedures->setEnabled(false);
    m_asset->setEnabled(false);
    m_start->setEnabled(false);
    m_abort->setEnabled(true);
    m_plot->clearGraphs();
    // Last, because the hooks can fire from here on and use m_runner, the flags and the table set
    // up above.
    m_runner->Begin();
    return true;
}

// A record waiting in the plan for this asset and instrument wins and is used as it is. Otherwise
// the asset's last record is adapted to the instrument connected, or an empty one if there is no
// asset ID, no open history or no earlier test. The ID is set afterwards because the empty record
// has none.
TestRecord ProcedureWindow::RecordFor(const std::string& assetId) {
    const std::string& identity = m_state.m_strDeviceId;
    if (std::optional<TestRecord> given = m_plan.TakeForProcedure(assetId, identity))
        return *given;
    std::optional<TestRecord> last;
    if (!assetId.empty() && m_archiver && m_archiver->StoreOpen())
        last = m_archiver->Store().LastRecord(assetId);
    TestRecord record = ForInstrument(last.value_or(TestRecord{}), identity);
    record.asset.id = assetId;
    // Without its last test (a new asset, or a history away) the steps give no details of the
    // asset: a known one keeps those the history holds.
    if (!last)
        record.given = kStatedConditions;
    return record;
}

// Closing the prompt rejects it, which answers the runner with a no if it is still asking; the
// abort that follows also covers a step that is already running.
void ProcedureWindow::Abort() {
    if (m_prompt)
        m_prompt->close();
    if (m_runner)
        m_runner->Abort();
}

// The flag is set before the runner is told, so that the closing work in Finished does not order a
// read-back. One still owed from an earlier procedure is dropped as well, since it would send to
// the instrument.
void ProcedureWindow::Abandon() {
    m_abandoned = true;
    m_readBackDue = false;
    if (m_prompt)
        m_prompt->close();
    if (m_runner)
        m_runner->Abandon();
}

void ProcedureWindow::Hold(bool held) {
    if (m_runner)
        m_runner->Hold(held);
}

bool ProcedureWindow::Running() const {
    return m_runner && !m_runner->Over();
}

void ProcedureWindow::OnReceiveTick() {
    // The Setting panel shows what the instrument holds after a procedure, read back once all
    // that was sent back (whichever way) has gone out.
    if (m_readBackDue && !m_engine.SendingSettings() && !m_state.m_bMeasuring &&
        !m_state.m_stop.pending) {
        m_readBackDue = false;
        if (m_state.m_pCom->IsOpen())
            m_engine.ReadBackSettings();
    }
    if (!Running())
        return;
    m_runner->Tick();
    ShowLiveCurve();
}

void ProcedureWindow::OnEngineEvent(EngineEvent event) {
    if (Running())
        m_runner->OnEngineEvent(event);
    // The instrument's state is shown as it is, the procedure over or not.
    if (event == EngineEvent::StateChanged || event == EngineEvent::StopStateRead)
        ShowState();
}

void ProcedureWindow::ShowState() {
    const QString instrument = tr("Instrument: %1").arg(QString::fromStdString(m_state.m_strState));
    m_instrument->setText(instrument);
    // The prompt shows the same state, so the operator sees it change while deciding whether to go
    // on. The pointer is set only while the dialog is up.
    if (m_promptState)
        m_promptState->setText(instrument);
    if (!m_runner)
        return;
    const std::vector<StepOutcome>& outcomes = m_runner->Outcomes();
    for (std::size_t n = 0; n < outcomes.size(); ++n)
        if (QTableWidgetItem* item = m_table->item(static_cast<int>(n), ColumnState))
            item->setText(StepStateText(outcomes[n].state));
    if (const std::optional<std::size_t> current = m_runner->Current())
        m_table->selectRow(static_cast<int>(*current));
}

void ProcedureWindow::ShowPrompt() {
    // Checked again because the call was queued: by now the runner may have stopped asking, or an
    // earlier queued call may have opened the dialog. The dereference below relies on an asking
    // runner having a current step.
    if (!m_runner || !m_runner->Asking() || m_prompt)
        return;
    const std::size_t step = *m_runner->Current();
    auto* dialog =
        new StepPromptDialog(StepTitle(m_runner->Steps(), step),
                             QString::fromStdString(m_runner->Steps().steps[step].prompt), this);
    // The dialog deletes itself once closed, and m_prompt, a QPointer, then turns null by itself.
    // m_promptState is a plain pointer to a label inside the dialog, so the handler below has to
    // clear it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_promptState = dialog->StateLabel();
    connect(dialog, &QDialog::finished, this, [this](int result) {
        m_promptState = nullptr;
        // The dialog is also closed by Abort, Abandon and Finished, when the runner may no longer
        // be waiting for an answer.
        if (m_runner && m_runner->Asking())
            m_runner->Answer(result == QDialog::Accepted);
    });
    m_prompt = dialog;
    ShowState();
    // open() returns at once, unlike exec(), so the caller is not held up while the operator reads
    // the prompt.
    dialog->open();
}

void ProcedureWindow::AnswerPrompt(bool goOn) {
    if (!m_prompt)
        return;
    if (goOn)
        m_prompt->accept();
    else
        m_prompt->reject();
}

// R(t) of the step under way, redrawn when a reading comes.
void ProcedureWindow::ShowLiveCurve() {
    const std::optional<std::size_t> step = m_runner->Current();
    // Nothing is drawn between steps, before the step has a run, or while the window is hidden.
    // m_curveRecords is left alone in that case, so the first tick after the window is shown again
    // draws the readings missed.
    if (!step || !m_runner->Outcomes()[*step].runIndex || !isVisible())
        return;
    const Run& run = m_state.m_pRuns->Runs()[*m_runner->Outcomes()[*step].runIndex];
    if (run.records.size() == m_curveRecords)
        return;
    m_curveRecords = run.records.size();
    const std::vector<RunRecord> readings(run.records.begin(), run.records.end());
    ShowCurves(*m_plot, {{StepTitle(m_runner->Steps(), *step), &readings}});
    // The whole step in view from its start, rather than the history's minute at least.
    const std::optional<int> duration = m_runner->Steps().steps[*step].durationSeconds;
    // The axis is in minutes with 3 % to spare. A step of 600 s ends the axis at 10.3; a last
    // reading at 605 s, past the duration, stretches it to about 10.39. A step without a duration
    // keeps the range ShowCurves gave it.
    if (duration && !readings.empty()) {
        m_plot->xAxis->setRange(0,
                                std::max<double>(*duration, readings.back().seconds) / 60 * 1.03);
        m_plot->replot();
    }
}

void ProcedureWindow::Finished() {
    if (m_finished || !m_runner)
        return;
    m_finished = true;
    if (m_prompt)
        m_prompt->close();
    m_procedures->setEnabled(true);
    m_asset->setEnabled(true);
    m_start->setEnabled(true);
    m_abort->setEnabled(false);
    // The read-back is only marked here. OnReceiveTick starts it once the settings sent back are
    // out, no run is measuring and no stop is pending.
    m_readBackDue = !m_abandoned;
    ShowState();
    m_result->setText(Summary());
    emit Ended();
}

// Works the result out anew on each call, from the runner's outcomes, the session's runs and the
// history settings of that moment, so a changed limit can change the text. The step-voltage and
// phase sentences appear only when the result holds those figures.
QString ProcedureWindow::Summary() const {
    if (!m_runner)
        return {};
    const HistorySettings settings = HistorySettings::Load();
    const ProcedureResult result = ResultOf(
        MeasuredStepsOf(m_runner->Steps(), m_runner->Outcomes(), m_state.m_pRuns->Runs()), m_record,
        settings.otherReferenceC, {settings.stepVoltageDrop, settings.phaseRatio});
    QString text = EndText(m_runner->End());
    if (result.verdict == Verdict::Incomplete) {
        QStringList points;
        for (const PlannedStep& step : result.notMeasured)
            points << tr("%1 (step %2)").arg(QString::fromStdString(step.point)).arg(step.step);
        text += " " + tr("Verdict: %1; not measured: %2.")
                          .arg(VerdictText(result.verdict), points.join(QStringLiteral(", ")));
    } else {
        text += " " + tr("Verdict, the worst point's: %1.").arg(VerdictText(result.verdict));
    }
    // The limit is stored as a fraction and shown as a whole percentage: 0.25 would read "25 %".
    // Both texts hold one %1, so the single arg() after the choice serves either.
    if (result.stepVoltage)
        text += " " + (result.stepVoltage->flagged
                           ? tr("Step voltage flagged: R fell more than %1 % from one voltage to "
                                "the next.")
                           : tr("Step voltage not flagged (a fall of more than %1 % would be)."))
                          .arg(settings.stepVoltageDrop * 100, 0, 'f', 0);
    if (result.phases)
        text += " " + (result.phases->flagged ? tr("Phases flagged: %1 times apart.")
                                              : tr("Phases %1 times apart."))
                          .arg(RatioFigure(result.phases->ratio, settings.phaseRatio));
    return text + " " +
           tr("Each step is a run of its own: the instrument takes no new voltage during a test.");
}

void ProcedureWindow::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool ProcedureWindow::MayClose() {
    if (!Running())
        return true;
    // Closing the window ends what it started, the high voltage never left on; nothing is ended
    // before the answer.
    enum Answer { AbortAndClose, GoBack };
    // The question can stay up while ticks go on arriving. The hold keeps the next step from
    // starting meanwhile, and it is released before the answer is acted on, so going back lets the
    // procedure continue.
    Hold(true);
    const int answer = framework::AskChoice(
        this,
        tr("A procedure is under way. Closing this window aborts it: the step under way is "
           "stopped at once."),
        {tr("Abort the procedure and close"), tr("Go back")});
    Hold(false);
    // Only the first button aborts. Any other answer leaves the window open and the procedure
    // running.
    if (answer != AbortAndClose)
        return false;
    Abort();
    return true;
}
