/*
 * Draws the recorder's runs as curves, limit lines, time marks and a figures table, and exports
 * the plot or its readings. Changes in the recorder and clicks in the run list mostly end in
 * ScheduleUpdate, whose timer gathers them into one UpdateNow. UpdateNow then refreshes list,
 * graphs, axes, marks and table in a fixed order, because each of the first steps leaves state
 * that a later one reads. Graphs are filled incrementally: a Plotted entry per run counts what is
 * already drawn. List rows, m_shown, m_plotted and the recorder's runs are matched by index, so a
 * change that upsets the indexes sets m_rebuild and starts them afresh.
 */
#include "app/TrendWindow.h"

#include "app/FigureText.h"
#include "app/GradeWords.h"
#include "app/OhmsTicker.h"
#include "app/TrendSettings.h"
#include "engine/Clock.h"
#include "engine/RunCsv.h"
#include "engine/SafeFileWriter.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <qcustomplot.h>

namespace {

// Past this length the time axis counts minutes.
constexpr double kMinutesFromSeconds = 180;
// Runs with fewer readings show each one as a dot as well.
constexpr std::size_t kMostDottedReadings = 300;
// Matched by position with markNames in BuildPlot and with m_marks in UpdateMarks, so a mark
// added, removed or moved here needs the same change there.
constexpr double kMarkSeconds[] = {15, 30, 60, 600};
constexpr double kMarkLabelStep = 0.055; // of the plot's height

const QColor kRunColours[] = {QColor(0, 90, 200),   QColor(200, 60, 20), QColor(0, 140, 70),
                              QColor(140, 40, 170), QColor(190, 140, 0), QColor(0, 150, 160)};

// Run 1 takes the first colour and run 7, after six colours, takes it again. The same id gives the
// same colour in the list and on both curves.
QColor RunColour(int runId) {
    return kRunColours[static_cast<std::size_t>(runId - 1) % std::size(kRunColours)];
}

} // namespace

// BuildLayout must come first, since it creates the plot that BuildPlot sets up.
TrendWindow::TrendWindow(RunRecorder& runs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_runs(runs) {
    setWindowTitle(tr("Trend"));
    BuildLayout();
    BuildPlot();
    // restoreGeometry returns false for bytes it cannot use, such as the empty ones of a first
    // session; the default size then applies.
    if (!restoreGeometry(trend_settings::Geometry()))
        resize(1000, 620);
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &TrendWindow::UpdateNow);
    // A negative index means that the known row numbers no longer hold. The flag stays set until
    // an update really runs, so a reset that arrives while the window is hidden is not lost.
    connect(&m_runs, &RunRecorder::RunChanged, this, [this](int index) {
        if (index < 0)
            m_rebuild = true;
        ScheduleUpdate();
    });
    // elapsed() has a meaning only once the timer was started, and ScheduleUpdate may read it
    // before the first redraw.
    m_sinceUpdate.start();
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::BuildLayout() {
    m_plot = new QCustomPlot(this);
    m_plot->setMinimumSize(420, 300);

    m_runList = new QListWidget(this);
    m_runList->setMaximumHeight(80);
    // itemChanged is emitted for changes made by code as well as by a click, which is why
    // SyncRunList and SetRunShown block the list's signals while they edit items.
    connect(m_runList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        SetRunShown(m_runList->row(item), item->checkState() == Qt::Checked);
    });
    // The row is -1 when no item is current, as after SyncRunList clears the list. Passing that on
    // would schedule another update from inside the running one.
    connect(m_runList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            SetTableRun(row);
    });

    m_table = new QTableWidget(RowCount, 2, this);
    m_table->setHorizontalHeaderLabels({tr("Value"), tr("Grade")});
    // The labels follow the order of enum Row, by which UpdateTable addresses the rows.
    m_table->setVerticalHeaderLabels({tr("R at 15 s"), tr("R at 30 s"), tr("R at 1 min"),
                                      tr("R at 10 min"), tr("DAR (R60/R30)"), tr("DAR (R60/R15)"),
                                      tr("PI (R600/R60)"), tr("IEEE 43-2013")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Each cell gets its item here, because UpdateTable calls item(row, column)->setText without
    // testing for null.
    for (int row = 0; row < RowCount; ++row)
        for (int column = 0; column < 2; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(NoFigure()));

    m_note = new QLabel(
        tr("PI: below 1 dangerous, 1–2 questionable, 2–4 good, above 4 excellent. DAR: below 1 "
           "dangerous, 1–1.25 questionable, 1.25–1.6 good, above 1.6 excellent. Published "
           "scales leave DAR 1.25–1.4 open: grading it good is this program's choice.\n"
           "IEEE 43-2013: a PI of at least 2.0; the PI need not be applied when R at 1 min "
           "exceeds 5,000 MΩ.\nA value at a mark is interpolated between the readings around "
           "it; without a reading within one interval on each side it shows —."),
        this);
    m_note->setWordWrap(true);

    m_showAtStart = new QCheckBox(tr("Open this window when a run starts"), this);
    m_showAtStart->setChecked(trend_settings::ShowAtStart());
    // Connected after setChecked, so that restoring the stored state does not write it back.
    connect(m_showAtStart, &QCheckBox::toggled, this, &trend_settings::SetShowAtStart);
    m_darFrom15s = new QCheckBox(tr("Also show DAR as R60/R15"), this);
    m_darFrom15s->setChecked(trend_settings::DarFrom15s());
    // The order matters more here: the slot calls UpdateTable, which uses m_tableTitle, and that
    // label is created only further down. Were the signal connected before setChecked, a stored
    // "on" would reach a null pointer.
    connect(m_darFrom15s, &QCheckBox::toggled, this, [this](bool on) {
        trend_settings::SetDarFrom15s(on);
        UpdateTable();
    });

    auto* record = new QPushButton(tr("Test record..."), this);
    record->setToolTip(tr("The asset and conditions the run is stored under in the history"));
    connect(record, &QPushButton::clicked, this, &TrendWindow::TestRecordRequested);
    auto* procedure = new QPushButton(tr("Procedure..."), this);
    procedure->setToolTip(tr("Run a test procedure of several steps (Ctrl+P)"));
    connect(procedure, &QPushButton::clicked, this, &TrendWindow::ProcedureRequested);
    auto* png = new QPushButton(tr("Save plot as PNG..."), this);
    auto* pdf = new QPushButton(tr("Save plot as PDF..."), this);
    auto* csv = new QPushButton(tr("Export runs as CSV..."), this);
    connect(png, &QPushButton::clicked, this,
            [this] { ChooseExport("png", "PNG images(*.png)|*.png||", &TrendWindow::SavePng); });
    connect(pdf, &QPushButton::clicked, this,
            [this] { ChooseExport("pdf", "PDF documents(*.pdf)|*.pdf||", &TrendWindow::SavePdf); });
    connect(csv, &QPushButton::clicked, this,
            [this] { ChooseExport("csv", "CSV files(*.csv)|*.csv||", &TrendWindow::SaveCsv); });

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(tr("Runs (ticked ones are drawn):"), side));
    sideLayout->addWidget(m_runList);
    m_tableTitle = new QLabel(side);
    sideLayout->addWidget(m_tableTitle);
    sideLayout->addWidget(m_table);
    sideLayout->addWidget(m_note);
    sideLayout->addStretch(1);
    side->setMinimumWidth(320);
    side->setMaximumWidth(420);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_plot);
    splitter->addWidget(side);
    // Width gained by enlarging the window goes to the plot; the side panel keeps its own, between
    // 320 and 420 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showAtStart);
    buttons->addWidget(m_darFrom15s);
    buttons->addStretch(1);
    buttons->addWidget(procedure);
    buttons->addWidget(record);
    buttons->addWidget(png);
    buttons->addWidget(pdf);
    buttons->addWidget(csv);

    m_runRecord = new QLabel(this);
    m_runRecord->setObjectName(QStringLiteral("runRecord"));
    m_runRecord->setWordWrap(true);
    ShowRunRecord({}, RunRecordLine::Run::Next, false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_runRecord);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

void TrendWindow::ShowRunRecord(const TestRecord& record, RunRecordLine::Run run, bool kept) {
    RunRecordLine::Show(*m_runRecord, record, run, kept);
}

void TrendWindow::BuildPlot() {
    // A logarithmic axis cannot show zero or less, so each range and coordinate given to yAxis
    // must be positive.
    m_plot->yAxis->setScaleType(QCPAxis::stLogarithmic);
    m_plot->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new OhmsTicker));
    m_plot->yAxis->setLabel(tr("Resistance"));
    m_plot->yAxis->grid()->setSubGridVisible(true);
    // This and the ranges below hold until the first UpdateAxes, which falls back to the same
    // resistance and voltage ranges while there is nothing to show.
    m_plot->yAxis->setRange(1e6, 1e12);
    m_plot->yAxis2->setVisible(true);
    m_plot->yAxis2->setLabel(tr("Output voltage (V)"));
    m_plot->yAxis2->setRange(0, 1100);
    m_plot->xAxis->setRange(0, 60);
    m_plot->legend->setVisible(true);
    // Element 0 of the inset layout is the legend, which the plot puts there itself.
    m_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    m_plot->setNoAntialiasingOnDrag(true);

    const QString markNames[] = {tr("15 s"), tr("30 s"), tr("1 min"), tr("10 min")};
    for (const QString& name : markNames) {
        // The plot owns its items from construction on; m_marks and m_markLabels only point to
        // them and must not delete them.
        auto* line = new QCPItemStraightLine(m_plot);
        line->setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
        m_marks.push_back(line);
        auto* label = new QCPItemText(m_plot);
        label->setText(name);
        label->setColor(QColor(90, 90, 90));
        // Time is in plot coordinates, so the label moves with its mark, while the height is a
        // share of the axis rectangle, so it stays near the top whatever resistances are shown.
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setPadding(QMargins(3, 2, 0, 0));
        m_markLabels.push_back(label);
    }
    // Builds one limit line with its label and stores both through the references to the member
    // pointers. The coordinate types are the reverse of the marks': the label keeps to the left
    // edge and follows the resistance.
    const auto limitLine = [this](const QColor& colour, QCPItemStraightLine*& line,
                                  QCPItemText*& label) {
        line = new QCPItemStraightLine(m_plot);
        line->setPen(QPen(colour, 1.5, Qt::DashLine));
        label = new QCPItemText(m_plot);
        label->setColor(colour);
        label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        label->position->setTypeY(QCPItemPosition::ptPlotCoords);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setPadding(QMargins(4, 0, 0, 1));
    };
    limitLine(QColor(200, 0, 0), m_upper, m_upperLabel);
    limitLine(QColor(200, 110, 0), m_lower, m_lowerLabel);
    // Gives the new items their coordinates before the first paint. With the axis ending at 60 s,
    // the marks up to 1 min show and the 10 min mark stays hidden.
    UpdateMarks();
}

// A pending update will pick up this change too, so the timer is not restarted: restarting it at
// each reading could put the redraw off for as long as readings come quickly. With kLeastReplotMs
// at 100, a change 30 ms after the last redraw waits 70 ms; one after 250 ms waits 0 and is drawn
// on the next pass of the event loop.
void TrendWindow::ScheduleUpdate() {
    if (m_updateTimer.isActive())
        return;
    const qint64 since = m_sinceUpdate.elapsed();
    m_updateTimer.start(static_cast<int>(std::max<qint64>(0, kLeastReplotMs - since)));
}

// isVisible() is already true when Qt delivers this event, so UpdateNow does not turn back.
void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateNow();
}

// Closing the window hides it, so its place is stored then and not only at the end of the program.
void TrendWindow::hideEvent(QHideEvent* event) {
    trend_settings::SetGeometry(saveGeometry());
    QWidget::hideEvent(event);
}

// The order of the steps is binding. SyncRunList extends m_shown, which SyncGraphs reads;
// SyncGraphs settles m_minutes, the unit in which UpdateAxes sets the time range; UpdateMarks
// reads that range to decide which marks are in view. The replot comes last so that it paints all
// of it at once.
void TrendWindow::UpdateNow() {
    // A direct call, as from an export, also does the work of a waiting timer, which would
    // otherwise redraw the same state again.
    m_updateTimer.stop();
    // A hidden window catches up when it is shown again.
    if (!isVisible())
        return;
    m_sinceUpdate.restart();
    SyncRunList();
    SyncGraphs();
    UpdateAxes();
    UpdateMarks();
    UpdateTable();
    m_plot->replot();
    ++m_replots;
}

void TrendWindow::SyncRunList() {
    const std::vector<Run>& runs = m_runs.Runs();
    // The old indexes may now mean other runs, so graphs, ticks and the chosen run are all dropped
    // together. The loop below then lists the present runs as new ones, ticked, and the table
    // returns to the latest run.
    if (m_rebuild) {
        ForgetGraphs();
        m_runList->clear();
        m_shown.clear();
        m_tableRun = -1;
        m_rebuild = false;
    }
    // Without this, setting texts, colours and check states would go through itemChanged to
    // SetRunShown and schedule a needless update.
    const QSignalBlocker quiet(m_runList);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Run& run = runs[index];
        QString text = tr("Run %1, %2, %3")
                           .arg(run.id)
                           .arg(QDateTime::fromMSecsSinceEpoch(run.startWallMs)
                                    .toString(QStringLiteral("HH:mm:ss")))
                           .arg(QString::fromStdString(run.instrument.empty() ? std::string("?")
                                                                              : run.instrument));
        // Once the run finishes the suffix is gone, the text differs from the row's, and the row
        // is rewritten; rows whose text is unchanged are left alone.
        if (!run.finished)
            text += tr(" (running)");
        if (index >= m_shown.size()) {
            m_shown.push_back(true);
            auto* item = new QListWidgetItem(text, m_runList);
            item->setCheckState(Qt::Checked);
            item->setForeground(RunColour(run.id));
        } else if (m_runList->item(static_cast<int>(index))->text() != text) {
            m_runList->item(static_cast<int>(index))->setText(text);
        }
    }
}

// An index outside m_shown counts as not shown, so callers need no range check of their own.
bool TrendWindow::IsShown(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_shown.size() &&
           m_shown[static_cast<std::size_t>(index)];
}

// removeGraph deletes the graph, so the pointers must go with it. Clearing the entries also drops
// their counts, and the next SyncGraphs fills new graphs from the first reading.
void TrendWindow::ForgetGraphs() {
    for (Plotted& plotted : m_plotted) {
        if (plotted.ohms)
            m_plot->removeGraph(plotted.ohms);
        if (plotted.volts)
            m_plot->removeGraph(plotted.volts);
    }
    m_plotted.clear();
}

void TrendWindow::SyncGraphs() {
    const std::vector<Run>& runs = m_runs.Runs();
    // Only ticked runs count, so unticking a long run can bring the axis back to seconds.
    double longest = 0;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Run& run = runs[index];
        if (IsShown(static_cast<int>(index)) && !run.records.empty())
            longest = std::max(longest, run.records.back().seconds);
        if (IsShown(static_cast<int>(index)) && !run.volts.empty())
            longest = std::max(longest, run.volts.back().seconds);
    }
    const bool minutes = longest > kMinutesFromSeconds;
    // The points are stored already divided by the unit, so a change of unit makes those drawn so
    // far useless. A run of exactly 180 s is still in seconds; just past that, all graphs are
    // dropped and refilled in minutes.
    if (minutes != m_minutes) {
        m_minutes = minutes;
        ForgetGraphs();
    }
    m_plotted.resize(runs.size());
    for (std::size_t index = 0; index < runs.size(); ++index) {
        Plotted& plotted = m_plotted[index];
        if (!IsShown(static_cast<int>(index))) {
            // Both graphs are made together, so testing one is enough. Resetting the entry zeroes
            // its counts, and a run ticked again is drawn from its start.
            if (plotted.ohms) {
                m_plot->removeGraph(plotted.ohms);
                m_plot->removeGraph(plotted.volts);
                plotted = Plotted{};
            }
            continue;
        }
        AddNewPoints(runs[index], plotted);
    }
}

// Appends only what came since the last call: with 120 of 125 readings drawn, five are added. This
// relies on a run's readings and voltage samples only growing while its entry lives; if they were
// replaced or shortened, the graphs must be forgotten first.
void TrendWindow::AddNewPoints(const Run& run, Plotted& plotted) {
    if (!plotted.ohms) {
        plotted.runId = run.id;
        plotted.ohms = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
        plotted.ohms->setName(tr("Run %1").arg(run.id));
        plotted.ohms->setPen(QPen(RunColour(run.id), 2));
        plotted.volts = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
        QColor voltColour = RunColour(run.id);
        voltColour.setAlpha(110);
        plotted.volts->setPen(QPen(voltColour, 1, Qt::DashLine));
        plotted.volts->setName(tr("Run %1, volts").arg(run.id));
        // The legend names each run once, by its resistance curve.
        plotted.volts->removeFromLegend();
    }
    // The style belongs to the whole graph, so at the 301st reading the dots vanish from the
    // earlier readings too.
    plotted.ohms->setScatterStyle(run.records.size() <= kMostDottedReadings
                                      ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4)
                                      : QCPScatterStyle());
    const double unit = TimeUnitSeconds();
    QVector<double> keys, values;
    keys.reserve(static_cast<int>(run.records.size() - plotted.records));
    values.reserve(keys.capacity());
    // A gap (OVER, unreadable, lost) breaks the line.
    for (auto record = run.records.From(plotted.records); record != run.records.end(); ++record) {
        keys.push_back(record->seconds / unit);
        values.push_back(record->ohms ? *record->ohms : std::numeric_limits<double>::quiet_NaN());
    }
    // The last argument tells the plot that the times are already ascending, which spares it a
    // sort; readings must therefore be kept in order of time.
    plotted.ohms->addData(keys, values, true);
    plotted.records = run.records.size();
    keys.clear();
    values.clear();
    // Voltage samples have their own times and their own count, independent of the resistance
    // readings.
    for (auto sample = run.volts.From(plotted.voltSamples); sample != run.volts.end(); ++sample) {
        keys.push_back(sample->seconds / unit);
        values.push_back(sample->volts);
    }
    plotted.volts->addData(keys, values, true);
    plotted.voltSamples = run.volts.size();
}

void TrendWindow::UpdateAxes() {
    bool found = false;
    // Used only while no drawn graph has a value: the first range found replaces it, and later
    // ones widen that. Merging with it from the start would keep the axis at six decades or more.
    QCPRange ohms(1e6, 1e12);
    double longest = 60;
    double mostVolts = 0;
    for (const Plotted& plotted : m_plotted) {
        if (!plotted.ohms)
            continue;
        bool foundHere = false;
        const QCPRange here = plotted.ohms->getValueRange(foundHere, QCP::sdBoth);
        if (foundHere)
            ohms =
                found ? QCPRange(std::min(ohms.lower, here.lower), std::max(ohms.upper, here.upper))
                      : here;
        found = found || foundHere;
        bool keysFound = false;
        const QCPRange keys = plotted.ohms->getKeyRange(keysFound);
        // The graph's keys are in the axis unit and are turned back into seconds here: a last key
        // of 10 in minutes gives 600.
        if (keysFound)
            longest = std::max(longest, keys.upper * TimeUnitSeconds());
        bool voltsFound = false;
        const QCPRange volts = plotted.volts->getValueRange(voltsFound);
        if (voltsFound)
            mostVolts = std::max(mostVolts, volts.upper);
    }
    m_plot->xAxis->setLabel(m_minutes ? tr("Time since START (min)") : tr("Time since START (s)"));
    // Leaves 3% free on the right: 60 s, the least, gives an axis to 61.8 s, and 600 s gives one
    // to 10.3 min.
    m_plot->xAxis->setRange(0, longest * 1.03 / TimeUnitSeconds());
    // A decade of room at least, and half a decade around the readings, so the curve is never
    // pressed against an edge.
    const double low = std::max(ohms.lower / 3, 1.0);
    // A steady 3 GΩ gives a low of 1 GΩ and three times the reading is 9 GΩ, less than a decade
    // above it, so the top becomes 10 GΩ. The floor of 1 Ω on the low end keeps the logarithmic
    // range positive.
    const double high = std::max(ohms.upper * 3, low * 10);
    m_plot->yAxis->setRange(low, high);
    // A highest voltage of 500 V gives an axis to 575 V.
    m_plot->yAxis2->setRange(0, mostVolts > 0 ? mostVolts * 1.15 : 1100);
}

void TrendWindow::UpdateMarks() {
    const double unit = TimeUnitSeconds();
    const double end = m_plot->xAxis->range().upper;
    for (std::size_t n = 0; n < m_marks.size(); ++n) {
        const double x = kMarkSeconds[n] / unit;
        // Because of the 3% margin, the 10 min mark appears from about 583 s on, shortly before
        // the run reaches it.
        const bool inView = x <= end;
        m_marks[n]->setVisible(inView);
        m_markLabels[n]->setVisible(inView);
        // The item is an endless line through two points. Equal times make it vertical, and the
        // heights 1 and 10 are arbitrary but must differ and be positive.
        m_marks[n]->point1->setCoords(x, 1);
        m_marks[n]->point2->setCoords(x, 10);
        // Staggered, so that close marks on a long time axis keep their labels apart.
        m_markLabels[n]->position->setCoords(x, kMarkLabelStep * static_cast<double>(n % 3));
    }
    // The limits drawn are those of the run in the table, not of each curve shown.
    const Run* run = TableRun();
    // A limit the run does not have hides its line and label, which keep their old coordinates
    // until a run with one is chosen.
    const auto place = [](QCPItemStraightLine* line, QCPItemText* label, const QString& name,
                          const std::optional<double>& ohms) {
        line->setVisible(ohms.has_value());
        label->setVisible(ohms.has_value());
        if (!ohms)
            return;
        line->point1->setCoords(0, *ohms);
        line->point2->setCoords(1, *ohms);
        label->position->setCoords(0, *ohms);
        label->setText(name.arg(OhmsFigure(ohms)));
    };
    place(m_upper, m_upperLabel, tr("Upper %1"), run ? run->upperOhms : std::nullopt);
    place(m_lower, m_lowerLabel, tr("Lower %1"), run ? run->lowerOhms : std::nullopt);
}

// The pointer leads into the recorder's own vector, so it is good only until the runs change;
// callers fetch it anew each time and do not store it. An index past the end falls back to the
// latest run, like -1.
const Run* TrendWindow::TableRun() const {
    const std::vector<Run>& runs = m_runs.Runs();
    if (m_tableRun >= 0 && static_cast<std::size_t>(m_tableRun) < runs.size())
        return &runs[static_cast<std::size_t>(m_tableRun)];
    return runs.empty() ? nullptr : &runs.back();
}

void TrendWindow::UpdateTable() {
    const Run* run = TableRun();
    const RunFigures figures = run ? run->Figures() : RunFigures{};
    m_tableTitle->setText(run ? tr("Figures of run %1 (click a run to choose):").arg(run->id)
                              : tr("Figures (no run yet):"));

    // An invalid colour clears the background, so a cell does not keep the colour of an earlier
    // grade.
    const auto set = [this](Row row, const QString& value, const QString& grade,
                            const QColor& colour) {
        m_table->item(row, 0)->setText(value);
        m_table->item(row, 1)->setText(grade);
        m_table->item(row, 1)->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    };
    const auto graded = [&](Row row, const std::optional<double>& ratio, const RatioScale& scale) {
        if (ratio)
            set(row, RatioFigure(ratio, scale), GradeText(scale.grade(*ratio)),
                GradeColour(scale.grade(*ratio)));
        else
            set(row, NoFigure(), NoFigure(), QColor());
    };
    set(RowR15, OhmsFigure(figures.r15), QString(), QColor());
    set(RowR30, OhmsFigure(figures.r30), QString(), QColor());
    set(RowR60, OhmsFigure(figures.r60), QString(), QColor());
    set(RowR600, OhmsFigure(figures.r600), QString(), QColor());
    graded(RowDar, figures.dar, kDarRatio);
    graded(RowDar15, figures.dar15, kDarRatio);
    graded(RowPi, figures.pi, kPiRatio);
    // Must precede the height calculation below: the header's length leaves out hidden rows, so
    // hiding the row later would leave a gap of its height.
    m_table->setRowHidden(RowDar15, !m_darFrom15s->isChecked());
    // Exactly as tall as its rows, so that no empty band follows them.
    m_table->setFixedHeight(m_table->verticalHeader()->length() +
                            m_table->horizontalHeader()->height() + 2 * m_table->frameWidth());

    // The waiver is tested first, so a low PI is not marked as failed when the resistance at 1 min
    // makes it unnecessary. Otherwise a PI exactly at kIeeeMinimumPi counts as met.
    if (figures.piWaived)
        set(RowIeee, tr("PI ≥ 2.0"), tr("not required: R at 1 min > 5,000 MΩ"), QColor());
    else if (figures.pi)
        set(RowIeee, tr("PI ≥ 2.0"), *figures.pi >= kIeeeMinimumPi ? tr("met") : tr("not met"),
            GradeColour(*figures.pi >= kIeeeMinimumPi ? Grade::Good : Grade::Dangerous));
    else
        set(RowIeee, tr("PI ≥ 2.0"), NoFigure(), QColor());
}

void TrendWindow::SetRunShown(int index, bool shown) {
    if (index < 0)
        return;
    if (static_cast<std::size_t>(index) >= m_shown.size())
        m_shown.resize(static_cast<std::size_t>(index) + 1, true);
    m_shown[static_cast<std::size_t>(index)] = shown;
    if (QListWidgetItem* item = m_runList->item(index)) {
        // The box may be set from code as well as by a click; unblocked, the change would come
        // back into this method through itemChanged.
        const QSignalBlocker quiet(m_runList);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    ScheduleUpdate();
}

// The index is not checked here but in TableRun, each time it is used.
void TrendWindow::SetTableRun(int index) {
    m_tableRun = index;
    ScheduleUpdate();
}

void TrendWindow::ChooseExport(const char* extension, const char* filter,
                               bool (TrendWindow::*save)(const std::string&)) {
    // Written without colons, which some file systems refuse in names.
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(WallClockNow().time_since_epoch())
                .count())
            .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const std::optional<std::string> path = framework::ShowFileDialog(
        this, {.save = true,
               .defaultExtension = extension,
               .initialName = "trend_" + framework::FromQString(stamp) + "." + extension,
               .filter = filter,
               .initialDirectory = framework::FromQString(
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
               .overwritePrompt = true});
    // A cancelled dialog gives no path and ends silently; only a failed save brings the message.
    if (path && !(this->*save)(*path))
        framework::MessageBox(this, tr("Cannot write %1.").arg(framework::ToQString(*path)));
}

// Updates first, so that readings still waiting for the timer are in the picture. The image is
// encoded in memory, and a failure there returns before the target file is touched.
bool TrendWindow::SavePng(const std::string& path) {
    UpdateNow();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_plot->toPixmap().save(&buffer, "PNG"))
        return false;
    return ReplaceFileContents(path, std::string_view(bytes.constData(), bytes.size()));
}

bool TrendWindow::SavePdf(const std::string& path) {
    UpdateNow();
    // The plot writes PDF only to a file of its own; its bytes then replace the target whole.
    const QTemporaryDir scratch;
    // Only a path is built here; the validity of the directory is tested next, before savePdf gets
    // to use it. The directory removes itself with its contents on each return.
    const QString draft = scratch.filePath(QStringLiteral("plot.pdf"));
    if (!scratch.isValid() ||
        !m_plot->savePdf(draft, 0, 0, QCP::epAllowCosmetic, QStringLiteral("Kesto"), windowTitle()))
        return false;
    // Declared after scratch and so destroyed before it: the draft is closed by the time its
    // directory is removed, which matters on Windows, where an open file cannot be deleted.
    QFile file(draft);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return ReplaceFileContents(path, std::string_view(bytes.constData(), bytes.size()));
}

// Reads the recorder directly, so readings not yet drawn are included without an update. With no
// run ticked the file holds the header alone.
bool TrendWindow::SaveCsv(const std::string& path) {
    std::string text = CsvHeader();
    const std::vector<Run>& runs = m_runs.Runs();
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (!IsShown(static_cast<int>(index)))
            continue;
        // Each reading gets a row, gaps included, and the run's id in it tells the runs apart in
        // the one table.
        for (const RunRecord& record : runs[index].records)
            text += CsvRow(record, runs[index].id);
    }
    return ReplaceFileContents(path, text);
}
