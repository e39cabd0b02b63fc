/*
 * Shows a history store as a searchable asset list, a table of the chosen asset's tests, two plots
 * and a list of tests due. Refresh rebuilds the lists and, with an asset open, goes on to
 * ShowAsset, which loads its tests and comparisons; FillTable then draws the table and trend, and
 * a selection there leads to OverlayRows. Table rows are indexes into m_tests and m_comparisons,
 * and due rows into m_dueAssets, so a list and its vector must change together. Signals are
 * blocked during a rebuild, so the follow-up steps are called directly. Importing, settings and
 * testing a due asset are only requested by signal.
 */
#include "app/HistoryWindow.h"

#include "engine/RunRecorder.h"

#include "app/FigureText.h"
#include "app/HistoryPlots.h"
#include "app/RecordWords.h"
#include "app/StoredReports.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "history/HistorySettings.h"
#include "history/ProcedureResult.h"
#include "history/TestComparisons.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

namespace {

// Shared by the table's last column and the note under the table, so that the note explains the
// very sign the rows carry.
const QString kFlag = QStringLiteral("⚑");

} // namespace

// BuildLayout has to run before ShowStoreState, which writes into the labels and fills the lists
// that BuildLayout creates. The store is only pointed to: the window neither opens nor deletes it.
HistoryWindow::HistoryWindow(HistoryStore* store, const HistorySettings& settings,
                             const QString& unavailable, QWidget* parent)
    : QWidget(parent, Qt::Window), m_store(store), m_historySettings(settings) {
    setWindowTitle(tr("History"));
    BuildLayout();
    resize(1150, 720);
    ShowStoreState(settings, unavailable);
}

// The settings are stored before Refresh, because the comparisons it leads to read the baseline
// share from m_historySettings. `unavailable` is used only when the store is not open.
void HistoryWindow::ShowStoreState(const HistorySettings& settings, const QString& unavailable) {
    m_historySettings = settings;
    // The share is kept as a fraction and shown as a percentage: 0.8 reads "80 %".
    m_flagNote->setText(
        tr("%1: the corrected R at 1 min is below %2 % of the baseline's. The share is this "
           "program's choice (a setting), not a figure of any standard. Choose two tests to "
           "overlay their curves.")
            .arg(kFlag)
            .arg(m_historySettings.baselineShare * 100));
    if (StoreOpen()) {
        m_status->setText(tr("History: %1").arg(framework::ToQString(m_store->ShownLocation())));
        // An empty style sheet takes away the bold red that an earlier call without an open store
        // may have left.
        m_status->setStyleSheet(QString());
    } else {
        m_status->setText(tr("The history is not available: %1").arg(unavailable));
        m_status->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    }
    Refresh();
}

// Covers both a null store and a closed one. It is asked anew before each use, since the store can
// be opened or closed outside this window between two calls.
bool HistoryWindow::StoreOpen() const {
    return m_store && m_store->IsOpen();
}

// Creates the widgets once and connects them; no data is read here. The order matters where a
// connection could fire before the widgets its handler uses exist.
void HistoryWindow::BuildLayout() {
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search ID, description, location"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this] { Refresh(); });
    m_assets = new QListWidget(this);
    // The item is null when the list loses its current entry; the asset shown then stays as it is.
    connect(m_assets, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            ShowAsset(item->data(Qt::UserRole).toString().toStdString());
    });

    m_table = new QTableWidget(0, ColumnCount, this);
    // The headings follow the order of the Column enum, as the cells in FillTable do. A new column
    // needs its place in all three; the empty last heading belongs to the flag.
    m_table->setHorizontalHeaderLabels({tr("Date"), tr("Point"), tr("Purpose"), tr("Voltage"),
                                        tr("Ambient"), tr("Insulation"), tr("R 1 min"),
                                        tr("R 1 min corr."), tr("DAR"), tr("PI"), tr("Verdict"),
                                        tr("From baseline"), QString()});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    // Columns are fitted once the table is filled (FillTable): fitting them to their contents
    // as each cell comes would measure every row again for every cell.
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // Rows beyond the limit stay selected but get no curve. As SelectedRows sorts them, the
        // topmost win: with rows 1, 4 and 7 selected, 1 and 4 are drawn. UpdateButtons still
        // counts the full selection.
        std::vector<int> rows = SelectedRows();
        if (rows.size() > kMostCurves)
            rows.erase(rows.begin() + kMostCurves, rows.end());
        OverlayRows(rows);
        UpdateButtons();
    });
    m_flagNote = new QLabel(this);
    m_flagNote->setWordWrap(true);

    m_trend = new QCustomPlot(this);
    m_trend->setMinimumSize(360, 240);
    m_curves = new QCustomPlot(this);
    m_curves->setMinimumSize(360, 240);

    m_baseline = new QPushButton(tr("Mark as baseline"), this);
    m_testReport = new QPushButton(tr("Report of this test..."), this);
    m_assetReport = new QPushButton(tr("Report of the asset..."), this);
    m_import = new QPushButton(tr("Import journal..."), this);
    m_settings = new QPushButton(tr("Settings..."), this);
    connect(m_settings, &QPushButton::clicked, this, &HistoryWindow::SettingsRequested);
    connect(m_baseline, &QPushButton::clicked, this, [this] { MarkBaseline(ChosenRow()); });
    // The row is not fixed here: SaveChosenTestReport asks for the chosen row once the dialog has
    // given a path.
    connect(m_testReport, &QPushButton::clicked, this, [this] {
        AskReportPath(QStringLiteral("test"), &HistoryWindow::SaveChosenTestReport);
    });
    connect(m_assetReport, &QPushButton::clicked, this,
            [this] { AskReportPath(QStringLiteral("history"), &HistoryWindow::SaveAssetReport); });
    connect(m_import, &QPushButton::clicked, this, [this] {
        const std::optional<std::string> path = framework::ShowFileDialog(
            this, {.save = false,
                   .defaultExtension = "csv",
                   .initialName = {},
                   .filter = framework::FromQString(tr("Run journals(*.csv)|*.csv||")),
                   .initialDirectory = RunRecorder::DefaultJournalFolder(),
                   .overwritePrompt = false});
        // The window does not read the journal itself. Without a path nothing is emitted, and the
        // new tests appear only when Refresh is called after the import.
        if (path)
            emit ImportRequested(framework::ToQString(*path));
    });

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(tr("Assets:"), side));
    sideLayout->addWidget(m_search);
    sideLayout->addWidget(m_assets, 1);
    auto* dueLine = new QHBoxLayout;
    dueLine->addWidget(new QLabel(tr("Tests due within"), side));
    m_dueDays = new QSpinBox(side);
    m_dueDays->setRange(0, 3650);
    m_dueDays->setValue(30);
    m_dueDays->setSuffix(tr(" days"));
    // Connected after setValue, so that setting the initial 30 days does not call ShowDue while
    // m_due is still null. The first fill comes from Refresh.
    connect(m_dueDays, &QSpinBox::valueChanged, this, &HistoryWindow::ShowDue);
    dueLine->addWidget(m_dueDays, 1);
    sideLayout->addLayout(dueLine);
    m_due = new QTableWidget(0, 2, side);
    m_due->setHorizontalHeaderLabels({tr("Asset"), tr("Due")});
    m_due->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_due->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_due->setSelectionMode(QAbstractItemView::SingleSelection);
    m_due->verticalHeader()->hide();
    m_due->horizontalHeader()->setStretchLastSection(true);
    // m_dueProcedure is created a few lines further down. The handler reads the member when a row
    // is selected, and the table has no rows until the layout is complete.
    connect(m_due, &QTableWidget::itemSelectionChanged, this,
            [this] { m_dueProcedure->setEnabled(!m_due->selectedItems().isEmpty()); });
    sideLayout->addWidget(m_due, 1);
    m_dueProcedure = new QPushButton(tr("Test it..."), side);
    m_dueProcedure->setToolTip(tr("Opens the Procedure window for the asset, with its procedure"));
    m_dueProcedure->setEnabled(false);
    connect(m_dueProcedure, &QPushButton::clicked, this, [this] {
        // Whole rows are selected, one at a time, so a choice yields the two cells of a single row
        // and the first is enough to tell which.
        const QList<QTableWidgetItem*> chosen = m_due->selectedItems();
        if (!chosen.isEmpty())
            OpenDueProcedure(chosen.front()->row());
    });
    sideLayout->addWidget(m_dueProcedure);

    auto* plots = new QSplitter(Qt::Horizontal, this);
    plots->addWidget(m_trend);
    plots->addWidget(m_curves);
    auto* right = new QSplitter(Qt::Vertical, this);
    auto* tablePart = new QWidget(right);
    auto* tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(m_table, 1);
    tableLayout->addWidget(m_flagNote);
    right->addWidget(tablePart);
    right->addWidget(plots);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);

    auto* main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(side);
    main->addWidget(right);
    // Stretch 0 against 1 gives extra width to the table and plots, while the asset side keeps
    // between the 200 and 320 pixels set below.
    main->setStretchFactor(0, 0);
    main->setStretchFactor(1, 1);
    side->setMinimumWidth(200);
    side->setMaximumWidth(320);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_baseline);
    buttons->addWidget(m_testReport);
    buttons->addWidget(m_assetReport);
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_settings);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(main, 1);
    layout->addLayout(buttons);
}

// Rebuilds the asset list for the search text, then the due list, then the table. It runs at each
// change of the search text as well as after a store change.
void HistoryWindow::Refresh() {
    // The chosen ID has to be read before clear() deletes the items; it is empty when nothing is
    // chosen, and then no entry is selected again.
    const QString current =
        m_assets->currentItem() ? m_assets->currentItem()->data(Qt::UserRole).toString() : "";
    // Without this, clearing the list and choosing the entry again would each report a new current
    // item, and ShowAsset would read the tests more than once. It is called once, at the end.
    const QSignalBlocker quiet(m_assets);
    m_assets->clear();
    if (StoreOpen()) {
        for (const AssetSummary& summary :
             m_store->FindAssets(m_search->text().trimmed().toStdString())) {
            const QString id = framework::ToQString(summary.asset.id);
            QString text = id;
            if (!summary.asset.description.empty())
                text += QStringLiteral(" — ") + framework::ToQString(summary.asset.description);
            // All in one arg(): an ID or description holding "%1" is shown as typed, never
            // filled in by a later one.
            const QString last = DateFigure(summary.lastTestWallMs);
            // A single test is shown with its date alone, "1 test, 2025-03-04"; several read "3
            // tests, last 2025-03-04".
            const QString line =
                summary.tests == 1
                    ? tr("%1\n1 test, %2").arg(text, last)
                    : tr("%1\n%2 tests, last %3").arg(text, QString::number(summary.tests), last);
            auto* item = new QListWidgetItem(line, m_assets);
            // The bare ID travels with the item, since the visible line also holds the description
            // and the test count. The selection handler, Refresh and ShowAsset identify an entry
            // by it.
            item->setData(Qt::UserRole, id);
            if (id == current)
                m_assets->setCurrentItem(item);
        }
    }
    ShowDue(m_dueDays->value());
    // The asset shown does not depend on the search: if the text filters it out of the list, its
    // tests stay in the table with no entry selected.
    if (m_asset)
        ShowAsset(m_asset->id);
    else
        FillTable();
}

// Loads in order of need: the asset, its tests, then their comparisons. With a closed store or an
// ID not found, m_tests ends up empty, so m_tests holds rows only while m_asset is set.
void HistoryWindow::ShowAsset(const std::string& assetId) {
    m_asset = StoreOpen() ? m_store->FindAsset(assetId) : std::nullopt;
    m_tests = m_asset ? m_store->Tests(assetId) : std::vector<StoredTest>{};
    // FillTable reads m_comparisons at the index of the test, so it must be computed again
    // whenever m_tests is replaced, with one entry per test in the same order.
    m_comparisons = CompareTests(m_tests, m_historySettings.baselineShare);
    for (int row = 0; row < m_assets->count(); ++row)
        if (m_assets->item(row)->data(Qt::UserRole).toString() == framework::ToQString(assetId)) {
            // Brings the list in line when the call did not come from a click in it. Unblocked,
            // the new current row would call ShowAsset again from within itself.
            const QSignalBlocker quiet(m_assets);
            m_assets->setCurrentRow(row);
        }
    FillTable();
}

// Groups the measurements by the test they belong to and judges each group as a whole. Complete
// tests get no entry, so finding a key in the map already means incomplete.
std::map<std::string, QString> HistoryWindow::IncompleteTests() const {
    std::map<std::string, QString> incomplete;
    for (const std::vector<const StoredTest*>& measurements : MeasurementsByTest(m_tests)) {
        const ProcedureResult result = ResultOfStored(
            measurements, {m_historySettings.stepVoltageDrop, m_historySettings.phaseRatio});
        if (!result.Incomplete())
            continue;
        // Names each planned point left out with its step, such as "L1 (step 2), L2 (step 3)". The
        // list is used only if the plan is known; otherwise the text says that it is not.
        QStringList points;
        for (const PlannedStep& step : result.notMeasured)
            points << tr("%1 (step %2)").arg(QString::fromStdString(step.point)).arg(step.step);
        // The first measurement stands for its group, as they share the key. Each group must
        // therefore be non-empty and its first test must have a place.
        incomplete[measurements.front()->place->testKey] =
            result.planKnown ? tr("The test is incomplete; not measured: %1")
                                   .arg(points.join(QStringLiteral(", ")))
                             : tr("The test is incomplete: the points it planned are not known");
    }
    return incomplete;
}

// Draws m_tests and m_comparisons as they stand, without loading them; ShowAsset must have set
// both. With no tests it leaves an empty table and still updates the plots and buttons.
void HistoryWindow::FillTable() {
    // clearContents also drops the selection. Blocked, that does not reach the selection handler,
    // so the curves and buttons are brought up to date by hand at the end.
    const QSignalBlocker quiet(m_table);
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(m_tests.size()));
    // One heading serves the whole column, so it takes the reference temperature of the last entry
    // in m_tests; with no tests the machine reference stands in.
    const double reference =
        m_tests.empty() ? kMachineReferenceC : m_tests.back().figures.correction.referenceC;
    m_table->horizontalHeaderItem(ColR1minCorrected)
        ->setText(tr("R 1 min at %1 °C").arg(reference));
    const std::map<std::string, QString> incomplete = IncompleteTests();
    for (std::size_t i = 0; i < m_tests.size(); ++i) {
        const StoredTest& test = m_tests[i];
        const Comparison& comparison = m_comparisons[i];
        // A test without a place belongs to no group and gets end(), the same as a key that is not
        // found, so one comparison below covers both.
        const auto ofTest = test.place ? incomplete.find(test.place->testKey) : incomplete.end();
        QString verdict = VerdictText(test.figures.acceptance.verdict);
        if (ofTest != incomplete.end())
            verdict += tr("; test incomplete");
        const TestConditions& c = test.conditions;
        // Three cases: a test compared with a baseline shows its change, such as "+12.3 %"; one
        // without that comparison is the baseline itself if one is in use; otherwise its point has
        // none.
        QString change = comparison.fromBaseline
                             ? PercentFigure(comparison.fromBaseline->r1minPercent)
                         : comparison.baselineInUse ? tr("baseline")
                                                    : tr("no baseline for this point");
        const QString point = test.place ? QString::fromStdString(test.place->point) : QString();
        // The position in this array is the column number, so the entries must keep the order of
        // the Column enum. An entry left out at the end would compile and show as an empty cell.
        const QString cells[ColumnCount] = {DateTimeFigure(test.startWallMs),
                                            point,
                                            PurposeText(c.purpose),
                                            UnitFigure(c.testVolts, QStringLiteral("V")),
                                            UnitFigure(c.ambientC, QStringLiteral("°C")),
                                            UnitFigure(c.insulationC, QStringLiteral("°C")),
                                            OhmsFigure(test.figures.r1min),
                                            OhmsFigure(test.figures.r1minCorrected),
                                            RatioFigure(test.figures.dar, kDarRatio),
                                            RatioFigure(test.figures.pi, kPiRatio),
                                            verdict,
                                            change,
                                            comparison.belowBaseline ? kFlag : QString()};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (comparison.belowBaseline && column == ColFlag)
                item->setForeground(QColor(200, 0, 0));
            // The whole row of a marked baseline is tinted, while the red above colours only the
            // flag itself.
            if (test.baselineMarked)
                item->setBackground(QColor(225, 238, 255));
            if (ofTest != incomplete.end() && column == ColVerdict)
                item->setToolTip(ofTest->second);
            if (test.place && column == ColPoint)
                item->setToolTip(tr("Step %1 of the %2 procedure")
                                     .arg(QString::number(test.place->step),
                                          QString::fromStdString(test.place->procedure)));
            // The table takes ownership of the item and deletes it when it is replaced or cleared.
            m_table->setItem(static_cast<int>(i), column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The trend has to be drawn before the step-voltage flags, which are marked on the finished
    // plot. When no asset is shown, an empty one is passed.
    ShowTrend(*m_trend, m_asset ? *m_asset : Asset{}, m_tests);
    MarkStepVoltageFlags(*m_trend,
                         StepVoltageTestsOf(m_tests, HistorySettings::Load().stepVoltageDrop));
    OverlayRows({});
    UpdateButtons();
}

// The selection model promises no row order, so the rows are sorted: which curves are drawn then
// depends on the place in the table, not on the order of clicking.
std::vector<int> HistoryWindow::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives -1 both for no row and for several, since a baseline or a test report needs exactly one.
// MarkBaseline and SaveTestReport turn a negative row away.
int HistoryWindow::ChosenRow() const {
    const std::vector<int> rows = SelectedRows();
    return rows.size() == 1 ? rows.front() : -1;
}

// Reads the readings of the given rows from the store and draws them, replacing the earlier
// curves; an empty list leaves none to draw. Rows outside m_tests are skipped. Limiting the number
// to kMostCurves is up to the caller.
void HistoryWindow::OverlayRows(const std::vector<int>& rows) {
    m_overlaid.clear();
    std::vector<TestCurve> curves;
    // Room for every curve first, so that the readings pointed at never move.
    m_overlaid.reserve(rows.size());
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= m_tests.size() || !StoreOpen())
            continue;
        m_overlaid.push_back(m_store->Readings(m_tests[static_cast<std::size_t>(row)].id));
        // The curve only points to its readings; m_overlaid owns them and, being a member, keeps
        // them until the next overlay.
        curves.push_back({DateTimeFigure(m_tests[static_cast<std::size_t>(row)].startWallMs),
                          &m_overlaid.back()});
    }
    ShowCurves(*m_curves, curves);
}

// Needs calling after a change of the selection, the tests or the store. The settings button is
// left out, so it stays usable without an open store.
void HistoryWindow::UpdateButtons() {
    const bool one = ChosenRow() >= 0;
    m_baseline->setEnabled(one);
    m_testReport->setEnabled(one);
    m_assetReport->setEnabled(!m_tests.empty());
    m_import->setEnabled(StoreOpen());
}

// A row out of range or a closed store returns false without a message; only a refusal by the
// store itself is shown to the user.
bool HistoryWindow::MarkBaseline(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_tests.size() || !StoreOpen())
        return false;
    if (!m_store->MarkBaseline(m_tests[static_cast<std::size_t>(row)].id)) {
        framework::MessageBox(this, tr("The baseline cannot be marked in the history (%1): %2")
                                        .arg(framework::ToQString(m_store->ShownLocation()),
                                             framework::ToQString(m_store->Error().detail)));
        return false;
    }
    // Read again from the store, because a new baseline changes the comparison of other tests too.
    // The refill also clears the selection and the overlaid curves.
    ShowAsset(m_asset->id);
    return true;
}

// The row is checked before the store, so a call with no single test chosen (-1) gives NotFound
// even when the store is closed.
ReportOutcome HistoryWindow::SaveTestReport(int row, const std::string& path) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_tests.size())
        return ReportOutcome::NotFound;
    if (!StoreOpen())
        return ReportOutcome::StoreFailed;
    return WriteStoredTestReport(*m_store, m_tests[static_cast<std::size_t>(row)].id,
                                 m_historySettings, path);
}

// Gives SaveTestReport the one-argument form that AskReportPath can call through its member
// pointer, as SaveAssetReport already has.
ReportOutcome HistoryWindow::SaveChosenTestReport(const std::string& path) {
    return SaveTestReport(ChosenRow(), path);
}

ReportOutcome HistoryWindow::SaveAssetReport(const std::string& path) {
    if (!m_asset)
        return ReportOutcome::NotFound;
    if (!StoreOpen())
        return ReportOutcome::StoreFailed;
    return WriteStoredAssetReport(*m_store, m_asset->id, m_historySettings.baselineShare, path);
}

// Shared by both report buttons: `save` is the member that writes the report, `name` the end of
// the proposed file name. Asset M7 with "history" proposes "M7_history.pdf". Without a path
// nothing is written and nothing is said.
void HistoryWindow::AskReportPath(const QString& name,
                                  ReportOutcome (HistoryWindow::*save)(const std::string&)) {
    if (!m_asset)
        return;
    const std::optional<std::string> path = framework::ShowFileDialog(
        this, {.save = true,
               .defaultExtension = "pdf",
               .initialName = m_asset->id + "_" + framework::FromQString(name) + ".pdf",
               .filter = framework::FromQString(tr("PDF documents(*.pdf)|*.pdf||")),
               .initialDirectory = framework::FromQString(
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
               .overwritePrompt = true});
    if (path)
        ShowReportOutcome((this->*save)(*path), framework::ToQString(*path));
}

// Success is silent; each other outcome gets its own message. There is no default case, so an
// outcome added to the enum would pass without a message until it gets a case here.
void HistoryWindow::ShowReportOutcome(ReportOutcome outcome, const QString& path) {
    // The store may be null here, as SaveTestReport and SaveAssetReport report StoreFailed for a
    // missing store too; the location and error detail are then empty.
    const QString where = m_store ? framework::ToQString(m_store->ShownLocation()) : QString();
    switch (outcome) {
    case ReportOutcome::Written:
        return;
    case ReportOutcome::NotWritten:
        framework::MessageBox(this, tr("Cannot write %1.").arg(path));
        return;
    case ReportOutcome::NotFound:
        framework::MessageBox(this, tr("The history (%1) no longer holds what the report is "
                                       "about; nothing was written.")
                                        .arg(where));
        return;
    case ReportOutcome::StoreFailed:
        framework::MessageBox(this,
                              tr("The history (%1) cannot be read: %2\nNothing was written.")
                                  .arg(where, framework::ToQString(m_store ? m_store->Error().detail
                                                                           : std::string())));
        return;
    }
}

// Row n of the list is entry n of m_dueAssets, which OpenDueProcedure relies on. Runs when the
// number of days changes and from Refresh; a closed store empties the list.
void HistoryWindow::ShowDue(int withinDays) {
    m_dueAssets = StoreOpen() ? m_store->DueWithin(withinDays, QDateTime::currentMSecsSinceEpoch())
                              : std::vector<DueAsset>{};
    const QSignalBlocker quiet(m_due);
    m_due->clearContents();
    m_due->setRowCount(static_cast<int>(m_dueAssets.size()));
    for (std::size_t n = 0; n < m_dueAssets.size(); ++n) {
        const DueAsset& due = m_dueAssets[n];
        const QString when = QDateTime::fromMSecsSinceEpoch(due.dueWallMs).toString("yyyy-MM-dd");
        auto* asset = new QTableWidgetItem(QString::fromStdString(due.asset.id));
        asset->setToolTip(QString::fromStdString(due.asset.description));
        auto* date = new QTableWidgetItem(due.overdue ? tr("%1, overdue").arg(when) : when);
        // An overdue asset is red in both cells, and its date reads like "2025-03-04, overdue".
        if (due.overdue)
            for (QTableWidgetItem* item : {asset, date})
                item->setForeground(QColor(200, 0, 0));
        m_due->setItem(static_cast<int>(n), 0, asset);
        m_due->setItem(static_cast<int>(n), 1, date);
    }
    m_due->resizeColumnsToContents();
    // Refilling drops the selection with signals blocked, so the selection handler cannot switch
    // the button off; it is done here.
    m_dueProcedure->setEnabled(false);
}

void HistoryWindow::OpenDueProcedure(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_dueAssets.size())
        return;
    // The reference points into m_dueAssets, which a refresh replaces. The signal carries strings
    // built from it beforehand, so a receiver that calls Refresh does not change what was sent.
    const Asset& asset = m_dueAssets[static_cast<std::size_t>(row)].asset;
    emit ProcedureRequested(QString::fromStdString(asset.id),
                            QString::fromStdString(asset.procedure));
}
