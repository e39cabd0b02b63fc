#pragma once
#include "engine/EngineHost.h"
#include "engine/LocalTime.h"
#include "engine/RunRecorder.h"
#include "engine/StartCheck.h"
#include "engine/StopReport.h"
#include "serial/SAPICOM.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

// Everything the dialogue with the instrument keeps: the settings as the instrument reported
// them, the line, the reply being assembled, the run and its records. The window binds the
// value members to its controls; the command-line program reads them directly.
struct SessionState {
    SessionState();

    std::unique_ptr<SAPICOM> m_pCom;

    // ---- Settings and readings, as shown in the window's boxes
    std::string m_strAlarmMode;
    std::string m_strLog;
    std::string m_strDarPiIrt;
    int m_bHeader = 0;
    int m_bIntervalEnable = 0;
    std::string m_strMeaMode;
    std::string m_strDataOut;
    std::string m_strRange;
    std::string m_strRate = "9600";
    int m_bReceive = 1;
    int m_bSend = 1;
    std::string m_strVMonitor = "----";
    std::string m_strVoltage;
    std::string m_strUpper;
    std::string m_strState = "Stop";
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
    int m_nInterval = 1;
    std::string m_strElapsed = "0.0";
    std::string m_strDouble;

    // ---- Run-time state
    int m_nRxBytes = 0;
    int m_nRestoreStep = 21;
    std::string m_strDeviceId;
    std::string m_strTestText;
    LocalTime m_time;
    std::uint8_t m_bReplyDone = 0;
    std::uint8_t m_bMeasuring = 0;
    int m_nTicks = 0;
    int m_nReadbackStep = 0;
    int m_nSendKind;
    std::uint8_t m_nExpect;
    // The pending record: its number, date and time fields, and the last result text.
    int m_nRecordCount = 0;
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
    // Whether a lost line is watched for and opened again when it comes back.
    bool m_bReconnect = true;
    // The line opened last, by the name it was opened with and by its stable by-id name (empty
    // when it has none), and whether it was lost rather than closed: what reconnecting watches
    // for.
    std::string m_strLinePort;
    std::string m_strLineById;
    bool m_bLineLost = false;
    // The last stop asked for good (an ending of the program): whether it is still under way,
    // and what it achieved.
    StopWatch m_stop;
    // A start waiting for the state read before it, or what the last one decided.
    StartCheck m_start;
    // The next receive tick was brought forward (InstrumentEngine::LookForStartReplySoon).
    bool m_bTickBroughtForward = false;
    // A query went out whose reply line has not ended yet.
    bool m_bReplyAwaited = false;
    // The run's test is over and its end awaited (InstrumentEngine::AwaitRunEnd).
    bool m_bRunEndAwaited = false;
    // Settings waiting to be sent, one per receive tick: the command and the value kept.
    std::deque<std::pair<std::string, std::string>> m_settingQueue;
    // Why the last run ended (EngineEvent::RunEnded).
    RunEnd m_runEnd = RunEnd::StopState;

    // The runs as data: records on a time axis, the journal. Nothing here goes on the line.
    std::unique_ptr<RunRecorder> m_pRuns = std::make_unique<RunRecorder>();
};
