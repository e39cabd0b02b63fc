#pragma once
#include "app/RunRecorder.h"
#include "framework/ControlRef.h"
#include "framework/Dialog.h"
#include "framework/LocalTime.h"
#include "framework/TextListingView.h"
#include "framework/UpDownControl.h"
#include "serial/SAPICOM.h"
#include "ui/CMyButton.h"

#include <QComboBox>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>

class TrendWindow;
class QToolButton;

// The main window and the controller of the whole program: it holds all program state, and every
// operator action and timer tick arrives as one of its handlers, on the one window thread.
class CKestoDlg : public framework::Dialog {
    Q_OBJECT
public:
    explicit CKestoDlg(QWidget* parent = nullptr);
    ~CKestoDlg() override;

    // The window's two timers: replies, read-back and the run (timer 1); the restore chain (2).
    static constexpr int kReceiveTimer = 1;
    static constexpr int kRestoreTimer = 2;
    // Watches for a lost line to come back, while reconnecting automatically.
    static constexpr int kReconnectTimer = 3;

    // The ways a connection ends; DropConnection says what each does.
    enum class Drop {
        Closed,          // CLOSE
        Silent,          // the start-up watchdog found too few bytes
        RefusedIdentity, // the identity reply named another maker
        LineLost,        // the far end went away (unplugged, hung up)
    };

    // ---- Owned objects and control objects
    std::unique_ptr<SAPICOM> m_pCom;
    framework::ControlRef<QPlainTextEdit> m_editCalc;
    CMyButton m_btnStop;
    CMyButton m_btnStart;
    framework::ControlRef<framework::TextListingView> m_editTest;
    framework::ControlRef<framework::UpDownControl> m_spinLower;
    framework::ControlRef<QPushButton> m_btnPanel;
    framework::ControlRef<QPlainTextEdit> m_editLog;
    framework::ControlRef<QComboBox> m_comboPort;

    // ---- Values exchanged with controls, in binding order
    std::string m_strAlarmMode;
    std::string m_strLog;
    std::string m_strCommand;
    std::string m_strDarPiIrt;
    int m_bHeader;
    int m_bIntervalEnable;
    std::string m_strMeaMode;
    std::string m_strDataOut;
    std::string m_strRange;
    std::string m_strRate;
    int m_bReceive;
    int m_bSend;
    std::string m_strVMonitor;
    std::string m_strVoltage;
    std::string m_strUpper;
    std::string m_strState;
    std::string m_strDelayTime;
    std::string m_strMeasureTime;
    std::string m_strShortTime;
    std::string m_strAnalog;
    std::string m_strExTest;
    std::string m_strInterLock;
    std::string m_strKeyBeep;
    std::string m_strKeyLock;
    std::string m_strShort;
    std::string m_strSpeed;
    std::string m_strSwMode;
    std::string m_strInformation;
    std::string m_strLower;
    int m_nInterval;
    std::string m_strElapsed;
    std::string m_strDouble;

    // ---- Run-time state
    QIcon m_hIcon;
    int m_nRxBytes = 0;
    int m_nRestoreStep;
    std::string m_strDeviceId;
    std::string m_strTestText;
    framework::LocalTime m_time;
    std::uint8_t m_bReplyDone = 0;
    std::uint8_t m_bMeasuring;
    int m_nTicks = 0;
    int m_nReadbackStep = 0;
    int m_nSendKind;
    int m_nFullWidth = 0;
    int m_nPanelWidth = 0;
    std::uint8_t m_bExpanded = 0;
    std::uint8_t m_nExpect;
    // The pending record: its number, date and time fields, and the last result text.
    int m_nRecordCount;
    std::string m_strDate;
    std::string m_strTime;
    std::string m_strResult;
    std::uint8_t m_nTokType = 5;
    float m_fTokExp = 0;
    float m_fTokDecimal = 0;
    int m_nTokInt = 0;
    char m_szToken[96] = {};
    int m_nRxLen = 0;
    char m_rxLine[256] = {};
    std::string m_strPort;
    // Records were added to the Test panel since it was last saved or cleared: ending the
    // program then asks first, so that no measurement is thrown away unnoticed.
    bool m_bRecordsUnsaved = false;
    // "Reconnect automatically", remembered between runs of the program.
    bool m_bReconnect = true;
    // The line opened last, by the name it was opened with and by its stable by-id name (empty
    // when it has none), and whether it was lost rather than closed: what reconnecting watches
    // for.
    std::string m_strLinePort;
    std::string m_strLineById;
    bool m_bLineLost = false;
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

    // ---- Operations shared by the handlers
    void EnumSerialPorts();
    // Opens m_strPort as OPEN does, without a message; false when the port cannot be opened.
    bool OpenConnection();
    // The one way a connection ends, whatever ends it.
    void DropConnection(Drop why);
    // The end of a measurement run: a state reply of 0, or the line lost.
    void EndRun();
    void SetReconnect(bool on);
    // Starts or stops looking for the lost line; the Information line says while it looks.
    void WatchForLostLine(bool watch);
    static bool ReconnectSetting();
    // The session is ending (logout, kill): give the line back and end without asking.
    void EndOnSignal();
    void SendCommand(std::string& command, int kind);
    void ParseReply();
    void QuerySettingsStep(int step);
    void RestoreSettingsStep(int step);
    std::string GetExeDirectory() const;

    // ---- Parts of the timer ticks and of the run, named for the tests that drive them
    void ReceiveTick();
    void RestoreTick();
    void ReconnectTick();
    // Bytes read from the line: counted and, for the operator's commands, logged; then taken in
    // by line assembly and interpretation.
    void LogReceived(const char* bytes, int count);
    void TakeIn(const char* bytes, int count);
    void CycleStep();
    // The controls a measurement run locks, enabled or disabled together.
    void EnableRunControls(bool enable);
    // Adds one line (CR LF added) to the Test panel's text.
    void AppendTestLine(const std::string& line);

    // ---- The runs as data and the Trend window (KestoDlgTrend.cpp); nothing here goes on the
    // line or into the Test panel.
    std::unique_ptr<RunRecorder> m_pRuns = std::make_unique<RunRecorder>();
    QPointer<TrendWindow> m_pTrendWnd;
    QToolButton* m_btnTrend = nullptr;
    // Shows the Trend window, made on first use, and brings it to the front.
    void OpenTrendWindow();
    void CreateTrendControls();
    void RecordRunStart();
    void RecordResultAsked();
    void RecordResult(const std::string& value, bool isNumber);
    void RecordVoltage();
    void RecordRunEnd();
    void ClearRuns();
    // The identity reply: shown, and while the connection is checked, accepted or refused.
    void CheckIdentity(const std::string& identity);
    // Fills the Port list with the ports there are now; returns how many.
    int FillPortList();

protected:
    void DoDataExchange(framework::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool RouteNotification(int id, framework::Notify notify, int argument) override;
    bool CanEnd() override;
};
