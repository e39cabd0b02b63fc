#pragma once
#include "app/KestoDlg.h"

#include <array>

// How the restore chain sends a stored setting back to the instrument.
enum class RestoreForm {
    Text,        // the keyword and the member's text as it stands
    Limit,       // MΩ text with E+06, or the zero form below a thousandth of a megohm
    NotRestored, // kept in the backup file, never sent by a restore
};

struct StoredSetting {
    std::string CKestoDlg::*member;
    const char* keyword;
    RestoreForm form;
};

// The twenty settings a backup file keeps, in the file's order, which is also the order the
// restore chain sends them in (the Header flag follows as the file's last line and the chain's
// last command).
inline constexpr std::array<StoredSetting, 20> kStoredSettings = {{
    {&CKestoDlg::m_strVoltage, ":VOLTAGE ", RestoreForm::Text},
    {&CKestoDlg::m_strRange, ":RANGE ", RestoreForm::Text},
    {&CKestoDlg::m_strDarPiIrt, ":DPI ", RestoreForm::Text},
    {&CKestoDlg::m_strMeaMode, ":MODE ", RestoreForm::Text},
    {&CKestoDlg::m_strAlarmMode, ":ALARM ", RestoreForm::Text},
    {&CKestoDlg::m_strSpeed, ":SPEED ", RestoreForm::Text},
    {&CKestoDlg::m_strShort, ":SHORT ", RestoreForm::Text},
    {&CKestoDlg::m_strDataOut, ":OUT ", RestoreForm::Text},
    {&CKestoDlg::m_strKeyBeep, ":BEEPER ", RestoreForm::Text},
    {&CKestoDlg::m_strKeyLock, ":KLOCK ", RestoreForm::Text},
    {&CKestoDlg::m_strDouble, ":DOUBLE ", RestoreForm::NotRestored},
    {&CKestoDlg::m_strSwMode, ":SWITCH ", RestoreForm::Text},
    {&CKestoDlg::m_strExTest, ":TSIGNAL ", RestoreForm::Text},
    {&CKestoDlg::m_strInterLock, ":ILOCK ", RestoreForm::Text},
    {&CKestoDlg::m_strAnalog, ":ANALOG ", RestoreForm::Text},
    {&CKestoDlg::m_strUpper, ":UPPER ", RestoreForm::Limit},
    {&CKestoDlg::m_strLower, ":LOWER ", RestoreForm::Limit},
    {&CKestoDlg::m_strMeasureTime, ":MTIMER ", RestoreForm::Text},
    {&CKestoDlg::m_strDelayTime, ":DTIMER ", RestoreForm::Text},
    {&CKestoDlg::m_strShortTime, ":STIMER ", RestoreForm::Text},
}};
