#pragma once
#include "app/StoredReports.h"
#include "history/Comparison.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCustomPlot;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// The History window: the assets of the history with a search box, the tests of the chosen one in
// a table with their figures and comparison with the baseline, their trend over the test dates,
// and the R(t) curves of up to two chosen tests overlaid. An asset opens from its tests' stored
// figures alone; readings are read only for the curves shown. Without an open store the window
// says why and stays empty.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColDate,
        ColPoint,
        ColPurpose,
        ColVoltage,
        ColAmbient,
        ColInsulation,
        ColR1min,
        ColR1minCorrected,
        ColDar,
        ColPi,
        ColVerdict,
        ColFromBaseline,
        ColFlag,
        ColumnCount
    };
    static constexpr int kMostCurves = 2;

    // `store` may be closed (or null): then `unavailable` says why, in the window. The settings'
    // limits decide the flags of the table and the reports.
    HistoryWindow(HistoryStore* store, const HistorySettings& settings, const QString& unavailable,
                  QWidget* parent);

    // Shows the store as it is now (opened again, or under new settings) and reads it again.
    void ShowStoreState(const HistorySettings& settings, const QString& unavailable);
    // Reads the asset list again (after a run was stored or a journal imported).
    void Refresh();
    void ShowAsset(const std::string& assetId);
    // The tests whose curves are overlaid, by row of the table (at most kMostCurves).
    void OverlayRows(const std::vector<int>& rows);

    bool MarkBaseline(int row);
    // The reports; whole or nothing, and how it went.
    ReportOutcome SaveTestReport(int row, const std::string& path);
    ReportOutcome SaveAssetReport(const std::string& path);

    const QListWidget* Assets() const { return m_assets; }
    const QTableWidget* Tests() const { return m_table; }
    QCustomPlot* TrendPlot() const { return m_trend; }
    QCustomPlot* CurvesPlot() const { return m_curves; }
    const QLabel* Status() const { return m_status; }
    QLineEdit* SearchBox() const { return m_search; }

    // The tests due: assets with a test interval whose next test falls within the days chosen,
    // the overdue first; read again with the asset list.
    void ShowDue(int withinDays);
    const QTableWidget* Due() const { return m_due; }
    // Asks for the procedure of the due asset in `row` of the due list.
    void OpenDueProcedure(int row);

signals:
    // The engineer chose a journal to import; the front end imports it and calls Refresh().
    void ImportRequested(const QString& journalPath);
    // The engineer asked for the history's settings; the front end shows them and calls
    // ShowStoreState().
    void SettingsRequested();
    // The engineer wants to test an asset that is due: the Procedure window for it, with the
    // procedure its record names (empty for none).
    void ProcedureRequested(const QString& assetId, const QString& procedure);

private:
    void BuildLayout();
    bool StoreOpen() const;
    void FillTable();
    // Of each incomplete test of several among the asset's, by its key, what its rows say of it.
    std::map<std::string, QString> IncompleteTests() const;
    void UpdateButtons();
    int ChosenRow() const;
    std::vector<int> SelectedRows() const;
    void AskReportPath(const QString& name,
                       ReportOutcome (HistoryWindow::*save)(const std::string&));
    ReportOutcome SaveChosenTestReport(const std::string& path);
    // Says what kept a report from being written, naming the file or the history.
    void ShowReportOutcome(ReportOutcome outcome, const QString& path);

    HistoryStore* m_store;
    HistorySettings m_historySettings;
    std::optional<Asset> m_asset;
    std::vector<StoredTest> m_tests;
    std::vector<Comparison> m_comparisons;
    std::vector<std::vector<RunRecord>> m_overlaid;
    std::vector<DueAsset> m_dueAssets;

    QLabel* m_status = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_assets = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_flagNote = nullptr;
    QCustomPlot* m_trend = nullptr;
    QCustomPlot* m_curves = nullptr;
    QPushButton* m_baseline = nullptr;
    QPushButton* m_testReport = nullptr;
    QPushButton* m_assetReport = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_settings = nullptr;
    class QSpinBox* m_dueDays = nullptr;
    QTableWidget* m_due = nullptr;
    QPushButton* m_dueProcedure = nullptr;
};
