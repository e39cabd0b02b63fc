/*
 * Walks the instrument's settings one timer tick at a time, reading them back or restoring stored
 * ones. Both chains count steps from 1 and send at most one command per step. The read-back step
 * also notes which reply to expect. RestoreTick owns the restore counter and asks
 * RestoreSettingsStep for each command until the counter runs past the last step.
 */
#include "app/KestoDlg.h"

#include "app/StoredSettings.h"
#include "framework/Services.h"

#include <cstdlib>

namespace {

constexpr int kRestoreSteps = 20;
constexpr int kRestoreIdle = 21;

struct ReadbackQuery {
    const char* command;
    std::uint8_t replyKind;
};

// The read-back chain: the identity first, then every setting of the panel, one per tick.
constexpr ReadbackQuery kReadback[] = {
    {"*IDN?\r\n", 44},    {":OUT?\r\n", 32},     {":VOLTAGE?\r\n", 8}, {":RANGE?\r\n", 9},
    {":DPI?\r\n", 34},    {":MODE?\r\n", 17},    {":ALARM?\r\n", 18},  {":SPEED?\r\n", 10},
    {":SHORT?\r\n", 19},  {":BEEPER?\r\n", 23},  {":KLOCK?\r\n", 28},  {":DOUBLE?\r\n", 31},
    {":SWITCH?\r\n", 25}, {":TSIGNAL?\r\n", 26}, {":ILOCK?\r\n", 27},  {":ANALOG?\r\n", 24},
    {":UPPER?\r\n", 16},  {":LOWER?\r\n", 15},   {":MTIMER?\r\n", 11}, {":DTIMER?\r\n", 13},
    {":STIMER?\r\n", 20}, {":HEADER?\r\n", 29},
};

// A limit goes back in ohms: its MΩ text with E+06, or the zero form below 0.001 MΩ.
std::string RestoreLimit(const char* keyword, const std::string& megohms) {
    // The cast to float matters at the boundary: "0.001" becomes exactly 0.001f and keeps its E+06
    // form, while as a double it would compare below 0.001f. Empty or non-numeric text reads as 0
    // and takes the zero form.
    if (static_cast<float>(std::strtod(megohms.c_str(), nullptr)) < 0.001f)
        return std::string(keyword) + "0.00";
    return keyword + megohms + "E+06";
}

} // namespace

void CKestoDlg::QuerySettingsStep(int step) {
    // Steps 1 to 22 map to entries 0 to 21; a step outside them sends nothing and leaves m_nExpect
    // alone.
    if (step < 1 || step > static_cast<int>(std::size(kReadback)))
        return;
    const ReadbackQuery& query = kReadback[step - 1];
    m_nExpect = query.replyKind;
    std::string command = query.command;
    SendCommand(command, 2);
}

void CKestoDlg::RestoreTick() {
    if (++m_nRestoreStep > kRestoreSteps) {
        m_nRestoreStep = kRestoreIdle;
        // The timer stops before the message box, whose event loop would otherwise deliver further
        // ticks and open the box again.
        KillTimer(kRestoreTimer);
        framework::MessageBox(this, tr("Restore Parameters End!"));
        return;
    }
    RestoreSettingsStep(m_nRestoreStep);
}

void CKestoDlg::RestoreSettingsStep(int step) {
    std::string command;
    if (step == kRestoreSteps) {
        command = m_bHeader ? ":HEADER ON\r\n" : ":HEADER OFF\r\n";
    } else {
        // The step-th of the stored settings that a restore sends.
        int remaining = step;
        for (const StoredSetting& setting : kStoredSettings) {
            // Entries that are not restored do not count down: with step 3, remaining goes 2, 1, 0
            // over the restored ones and the third is sent.
            if (setting.form == RestoreForm::NotRestored || --remaining > 0)
                continue;
            const std::string& text = this->*setting.member;
            command = setting.form == RestoreForm::Limit ? RestoreLimit(setting.keyword, text)
                                                         : setting.keyword + text;
            break;
        }
    }
    if (command.empty())
        return;
    SendCommand(command, 2);
    UpdateData(false);
}
