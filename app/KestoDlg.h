#pragma once
#include "app/RunRecordPlan.h"
#include "engine/DataFolder.h"
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"
#include "framework/ControlRef.h"
#include "framework/Dialog.h"
#include "framework/TextListingView.h"
#include "framework/UpDownControl.h"
#include "ui/CMyButton.h"

#include <QComboBox>
#include <QIcon>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>

class HistoryWindow;
class ProcedureWindow;
class RunArchiver;
class TrendWindow;
class QLabel;
class QPainter;
class QToolButton;

// The main window and the controller of its controls. The session's state is its members (bound
// to the controls by data exchange); every operator action and timer tick arrives as one of its
// handlers, on the one window thread, and goes on to the instrument engine, whose reports it
// shows in words and message boxes.
class CKestoDlg : public framework::Dialog, public SessionState, private EngineHost {
    Q_OBJECT
public:
    explicit CKestoDlg(QWidget* parent = nullptr);
    ~CKestoDlg() override;

    // The engine's timers, run by the window: replies, read-back and the run (1); the restore
    // chain (2); watching for a lost line to come back (3).
    static constexpr int kReceiveTimer = InstrumentEngine::kReceiveTimer;
    static constexpr int kRestoreTimer = InstrumentEngine::kRestoreTimer;
    static constexpr int kReconnectTimer = InstrumentEngine::kReconnectTimer;

    InstrumentEngine m_engine{*this, *this};

    // ---- Control objects
    framework::ControlRef<QPlainTextEdit> m_editCalc;
    CMyButton m_btnStop;
    CMyButton m_btnStart;
    framework::ControlRef<framework::TextListingView> m_editTest;
    framework::ControlRef<framework::UpDownControl> m_spinLower;
    framework::ControlRef<QPushButton> m_btnPanel;
    framework::ControlRef<QPlainTextEdit> m_editLog;
    framework::ControlRef<QComboBox> m_comboPort;

    // The command box; the other values exchanged with controls are the session's members.
    std::string m_strCommand;

    // ---- Window state
    QIcon m_hIcon;
    int m_nFullWidth = 0;
    int m_nPanelWidth = 0;
    std::uint8_t m_bExpanded = 0;
    // Step scales of the Upper, Lower, Measure Time and Delay Time arrows, in that order: each
    // starts at 1 and is set anew by every click of its own arrows (KestoDlgSettings.cpp).
    int m_nStepScale[4] = {1, 1, 1, 1};

    // ---- Handlers (routed from the window's controls, timers and menu)
    void OnTimer(int id) override;
    void OnSysCommand(int commandId) override;

    // connection
    void OnSelendokComboPort();
    void OnDropdownComboPort();
    void OnButtonOpen();
    void OnButtonClose();
    // protocol
    void OnButtonSend();
    void OnButtonStart();
    void OnButtonStop();
    // settings: choices
    void OnSelendokComboVoltage();
    void OnSelendokComboRange();
    void OnSelendokComboDarPiIrt();
    void OnSelendokComboMeaMode();
    void OnSelendokComboAlarmMode();
    void OnSelendokComboDataOut();
    void OnSelendokComboSpeed();
    void OnSelendokComboAnalog();
    void OnSelendokComboExTest();
    void OnSelendokComboInterLock();
    void OnSelendokComboKeyBeep();
    void OnSelendokComboKeyLock();
    void OnSelendokComboShort();
    void OnSelendokComboSwMode();
    void OnSelendokComboDouble();
    void OnCheckIntervalEnable();
    // settings: limits and timers
    void OnDeltaposSpinUpper(int delta);
    void OnDeltaposSpinLower(int delta);
    void OnDeltaposSpinMeasureTime(int delta);
    void OnDeltaposSpinDelayTime(int delta);
    void OnDeltaposSpinShortTime(int delta);
    void OnDeltaposSpinInterval(int delta);
    void OnButtonUset();
    void OnButtonLset();
    void OnButtonMset();
    void OnButtonDset();
    void OnButtonSset();
    void OnChangeEditUpper();
    void OnChangeEditLower();
    void OnChangeEditMeasureTime();
    void OnChangeEditDelayTime();
    void OnChangeEditShortTime();
    void OnChangeEditInterval();
    // data files
    void OnButtonSave();
    void OnButtonClear();
    void OnButtonBackup();
    void OnButtonRestore();
    // log panel
    void OnButtonClearLog();
    void OnCheckHeader();
    void OnCheckSend();
    void OnCheckReceive();
    // window
    void OnButtonPanel();

    // Says in a message what became of the data folder of earlier versions; nothing when there
    // was none.
    void ReportDataFolderMove(const DataFolderMove& move);

    // ---- Operations shared by the handlers
    void EnumSerialPorts();
    static bool ReconnectSetting();
    void SetReconnect(bool on);
    // The session is ending (logout, kill, the terminal closed): a run is stopped, the line
    // given back, and the program ends without asking.
    void EndOnSignal();
    // Stops a run for good before the window ends and waits, the operator's input held back,
    // until the instrument confirms or the engine gives up; whether it confirmed.
    bool StopRunBeforeEnd();
    // The program ends: a procedure under way sends nothing more (its run is stopped as any).
    void AbandonProcedure();
    // While a question about ending is up, a procedure under way starts no next step.
    void HoldProcedure(bool held);
    std::string GetExeDirectory() const;
    // The controls a measurement run locks, enabled or disabled together.
    void EnableRunControls(bool enable);
    // A start that the state read before it refused: why, in a message box.
    void ReportStartRefused();

    // ---- The Trend window (KestoDlgTrend.cpp); nothing here goes on the line or into the Test
    // panel.
    QPointer<TrendWindow> m_pTrendWnd;
    QToolButton* m_btnTrend = nullptr;
    // Shows the Trend window, made on first use, and brings it to the front.
    void OpenTrendWindow();
    void CreateTrendControls();
    // A button of the strip below ">>" that opens another window, as its shortcut does; its
    // icon is what `drawIcon` paints on 32 x 32 pixels.
    QToolButton* AddWindowButton(int y, void (*drawIcon)(QPainter&), const QString& tip,
                                 const QString& name, const QKeySequence& keys,
                                 void (CKestoDlg::*open)());

    // ---- The Procedure window (KestoDlgProcedure.cpp): its runs go through the engine as any.
    QPointer<ProcedureWindow> m_pProcedureWnd;
    // Shows the Procedure window, made on first use, and brings it to the front.
    void OpenProcedureWindow();
    // The Procedure window for an asset, with the procedure named (kept as chosen when empty or
    // unknown).
    void OpenProcedureFor(const QString& assetId, const QString& procedure);
    void CreateProcedureControls();

    // ---- Test records and the history (KestoDlgHistory.cpp); nothing here goes on the line or
    // into the Test panel either.
    std::unique_ptr<RunArchiver> m_pArchiver;
    QPointer<HistoryWindow> m_pHistoryWnd;
    QToolButton* m_btnHistory = nullptr;
    // The record the next run is filed under, and the line beside the Test panel's state that
    // names the asset and test of the run going on (or of the next one).
    RunRecordPlan m_runRecord;
    QLabel* m_labelRunRecord = nullptr;
    // The last run ended without an asset and is in its journal only: a record given now may
    // file it.
    bool m_bLastRunUnfiled = false;
    // Makes the History button and the archiver, and opens the history.
    void CreateHistoryControls();
    void OpenHistoryWindow();
    // The history's settings; a database changed there is opened at once.
    void OpenHistorySettings();
    // The History window, when open, shows the store as it is now.
    void ShowHistoryStore();
    void ConnectTestRecordForm(TrendWindow& trend);
    void OpenTestRecordForm();
    // The operator gave a Test record (`keep`: for the runs after the next one too). A run going
    // on takes it at once; a run that just ended without an asset takes it when the operator
    // says so; otherwise it waits for the next run.
    void TakeTestRecord(const TestRecord& record, bool keep);
    // Names the asset and test of the run going on, or of the next run, in the main window and
    // the Trend window.
    void ShowRunRecord();
    // Whether the Procedure window is running a procedure (its steps carry records of their own).
    bool ProcedureRunning() const;
    // Stores a journal the engineer chose, asking for its asset when the journal names none.
    void ImportJournalFile(const std::string& path);
    // A run began or ended: the archiver takes it.
    void ArchiveRunEvent(EngineEvent event);
    // Says why the history cannot be used (once per failure, after the current tick).
    void ReportHistoryProblem();
    // Fills the Port list with the ports there are now; returns how many.
    int FillPortList();

protected:
    void DoDataExchange(framework::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool RouteNotification(int id, framework::Notify notify, int argument) override;
    bool CanEnd() override;

private:
    // What the engine asks of the window, and what it reports.
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    bool TimerRunning(int id) const override;
    void CollectEntries() override;
    void ShowMembers() override;
    void OnEngineEvent(EngineEvent event) override;
    void OnDropped(Drop why) override;
};
