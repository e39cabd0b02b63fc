#pragma once
#include "app/RunRecordLine.h"
#include "engine/RunRecorder.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class QLabel;
class QListWidget;
class QTableWidget;

// The Trend window: R(t) of the session's runs on a logarithmic axis with the output voltage on
// a second axis, the comparator limits, marks at 15 s, 30 s, 1 min and 10 min, and a table of
// the resistances there with DAR and PI graded. It only reads the runs the recorder keeps; it
// never touches the line, the Test panel or the record files. Changes are drawn at most ten
// times a second, however fast they come.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // Rows of the figures table.
    enum Row { RowR15, RowR30, RowR60, RowR600, RowDar, RowDar15, RowPi, RowIeee, RowCount };
    static constexpr int kLeastReplotMs = 100;

    TrendWindow(RunRecorder& runs, QWidget* parent);
    ~TrendWindow() override;

    // Brings the list, plot and table up to date at once (a visible window only).
    void UpdateNow();

    // Exports; each file is written whole or not at all. False when it could not be written.
    bool SavePng(const std::string& path);
    bool SavePdf(const std::string& path);
    bool SaveCsv(const std::string& path);

    // Which runs are overlaid, and which one the table describes (indexes into the runs).
    void SetRunShown(int index, bool shown);
    void SetTableRun(int index);

    // Names the asset and test the run going on (or the next one) is filed under.
    void ShowRunRecord(const TestRecord& record, RunRecordLine::Run run, bool kept);
    const QLabel* RunRecordLabel() const { return m_runRecord; }

    QCustomPlot* Plot() const { return m_plot; }
    const QTableWidget* Figures() const { return m_table; }
    int ReplotCount() const { return m_replots; }

signals:
    // The engineer asked for the test record form of the runs to come (or the one just ended).
    void TestRecordRequested();
    // The engineer asked for the Procedure window.
    void ProcedureRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Plotted {
        int runId = 0;
        QCPGraph* ohms = nullptr;
        QCPGraph* volts = nullptr;
        std::size_t records = 0;
        std::size_t voltSamples = 0;
    };

    void BuildLayout();
    void BuildPlot();
    void ScheduleUpdate();
    void SyncRunList();
    void SyncGraphs();
    void AddNewPoints(const Run& run, Plotted& plotted);
    void ForgetGraphs();
    void UpdateAxes();
    void UpdateMarks();
    void UpdateTable();
    // The run whose figures the table shows: the one clicked, else the latest; none before a run.
    const Run* TableRun() const;
    void ChooseExport(const char* extension, const char* filter,
                      bool (TrendWindow::*save)(const std::string&));
    bool IsShown(int index) const;
    double TimeUnitSeconds() const { return m_minutes ? 60.0 : 1.0; }

    RunRecorder& m_runs;
    QCustomPlot* m_plot = nullptr;
    QListWidget* m_runList = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_runRecord = nullptr;
    QLabel* m_tableTitle = nullptr;
    QCheckBox* m_showAtStart = nullptr;
    QCheckBox* m_darFrom15s = nullptr;
    std::vector<Plotted> m_plotted; // by run index, for the runs shown
    std::vector<bool> m_shown;      // by run index
    std::vector<QCPItemStraightLine*> m_marks;
    std::vector<QCPItemText*> m_markLabels;
    QCPItemStraightLine* m_upper = nullptr;
    QCPItemStraightLine* m_lower = nullptr;
    QCPItemText* m_upperLabel = nullptr;
    QCPItemText* m_lowerLabel = nullptr;
    int m_tableRun = -1; // -1: the latest run
    bool m_minutes = false;
    bool m_rebuild = true;
    QTimer m_updateTimer;
    QElapsedTimer m_sinceUpdate;
    int m_replots = 0;
};
