#pragma once
#include "engine/SessionState.h"

#include <array>

// How the restore chain sends a stored setting back to the instrument.
enum class RestoreForm {
    Text,        // the keyword and the member's text as it stands
    Limit,       // MΩ text with E+06, or the zero form below a thousandth of a megohm
    NotRestored, // kept in the backup file, never sent by a restore
};

struct StoredSetting {
    std::string SessionState::*member;
    const char* keyword;
    RestoreForm form;
};

// The twenty settings a backup file keeps, in the file's order, which is also the order the
// restore chain sends them in (the Header flag follows as the file's last line and the chain's
// last command).
inline constexpr std::array<StoredSetting, 20> kStoredSettings = {{
    {&SessionState::m_strVoltage, ":VOLTAGE ", RestoreForm::Text},
    {&SessionState::m_strRange, ":RANGE ", RestoreForm::Text},
    {&SessionState::m_strDarPiIrt, ":DPI ", RestoreForm::Text},
    {&SessionState::m_strMeaMode, ":MODE ", RestoreForm::Text},
    {&SessionState::m_strAlarmMode, ":ALARM ", RestoreForm::Text},
    {&SessionState::m_strSpeed, ":SPEED ", RestoreForm::Text},
    {&SessionState::m_strShort, ":SHORT ", RestoreForm::Text},
    {&SessionState::m_strDataOut, ":OUT ", RestoreForm::Text},
    {&SessionState::m_strKeyBeep, ":BEEPER ", RestoreForm::Text},
    {&SessionState::m_strKeyLock, ":KLOCK ", RestoreForm::Text},
    {&SessionState::m_strDouble, ":DOUBLE ", RestoreForm::NotRestored},
    {&SessionState::m_strSwMode, ":SWITCH ", RestoreForm::Text},
    {&SessionState::m_strExTest, ":TSIGNAL ", RestoreForm::Text},
    {&SessionState::m_strInterLock, ":ILOCK ", RestoreForm::Text},
    {&SessionState::m_strAnalog, ":ANALOG ", RestoreForm::Text},
    {&SessionState::m_strUpper, ":UPPER ", RestoreForm::Limit},
    {&SessionState::m_strLower, ":LOWER ", RestoreForm::Limit},
    {&SessionState::m_strMeasureTime, ":MTIMER ", RestoreForm::Text},
    {&SessionState::m_strDelayTime, ":DTIMER ", RestoreForm::Text},
    {&SessionState::m_strShortTime, ":STIMER ", RestoreForm::Text},
}};
