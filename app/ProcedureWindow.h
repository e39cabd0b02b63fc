#pragma once
#include "app/StepPromptDialog.h"
#include "engine/EngineHost.h"
#include "engine/ProcedureRunner.h"
#include "history/TestRecord.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class InstrumentEngine;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class RunArchiver;
class RunRecordPlan;
struct SessionState;

// The Procedure window: a test procedure (built in, the user's own, or a file) run on the main
// window's connection for an asset, its steps listed with their state, the live R(t) of the step
// under way, each prompt as a dialog that shows the instrument's state, and Abort. Every run of
// it goes through the main window's engine, so the Test panel shows it as any run. The main
// window hands it every receive tick and engine event.
class ProcedureWindow : public QWidget {
    Q_OBJECT
public:
    // Columns of the steps table.
    enum Column {
        ColumnStep,
        ColumnPoint,
        ColumnVoltage,
        ColumnDuration,
        ColumnState,
        ColumnCount
    };

    // `archiver` may be null (no history): the runs are then only in their journals. `plan` is
    // the main window's record of its next run: a procedure for the asset it names takes it.
    ProcedureWindow(InstrumentEngine& engine, SessionState& state, RunArchiver* archiver,
                    RunRecordPlan& plan, QWidget* parent);
    ~ProcedureWindow() override;

    void OnReceiveTick();
    void OnEngineEvent(EngineEvent event);

    // Starts the procedure chosen for the asset typed; false after saying why not.
    bool Start();
    // Stops the step under way at once and ends the procedure.
    void Abort();
    // The program ends and stops any run itself: the procedure sends nothing more.
    void Abandon();
    // While a question about closing is up, the procedure starts no next step (nor its prompt);
    // the step under way runs on.
    void Hold(bool held);
    // Chooses a procedure by its name or file path; false when the list holds none such.
    bool Choose(const QString& nameOrPath);
    void SetAssetId(const QString& assetId);
    // Answers the prompt shown (as its buttons do).
    void AnswerPrompt(bool goOn);

    bool Running() const;
    const ProcedureRunner* Runner() const { return m_runner.get(); }
    const QTableWidget* Steps() const { return m_table; }
    StepPromptDialog* Prompt() const { return m_prompt; }
    QString Summary() const;
    // The record the procedure's steps are filed under (each with its place in the procedure).
    const TestRecord& Record() const { return m_record; }

signals:
    // The procedure is over: the main window's runs are its own again.
    void Ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void FillProcedureList();
    void ChooseFile();
    void ShowSteps();
    void ShowState();
    void ShowPrompt();
    void ShowLiveCurve();
    void Finished();
    // Whether closing may go on: a procedure under way is aborted only when the operator says so.
    bool MayClose();
    // Asks the voltages the procedure leaves open; false when the engineer cancels.
    bool AskVoltages(Procedure& procedure);
    // The record of a procedure for `assetId`: the one the main window was given for it, else
    // that of the asset's last test in the history, else an empty one (a new asset starts
    // empty).
    TestRecord RecordFor(const std::string& assetId);

    InstrumentEngine& m_engine;
    SessionState& m_state;
    RunArchiver* m_archiver;
    RunRecordPlan& m_plan;
    QComboBox* m_procedures = nullptr;
    QLineEdit* m_asset = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_abort = nullptr;
    QLabel* m_instrument = nullptr;
    QLabel* m_result = nullptr;
    QTableWidget* m_table = nullptr;
    QCustomPlot* m_plot = nullptr;
    QPointer<StepPromptDialog> m_prompt;
    QLabel* m_promptState = nullptr;
    std::unique_ptr<ProcedureRunner> m_runner;
    TestRecord m_record;
    std::string m_testKey;
    std::size_t m_curveRecords = 0;
    bool m_finished = false;
    // The settings are to be read back once what the procedure sent back has gone out.
    bool m_readBackDue = false;
    bool m_abandoned = false;
};
