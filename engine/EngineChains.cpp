#include "engine/InstrumentEngine.h"

#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"
#include "engine/StoredSettings.h"

#include <cstdlib>

// Backup lines and table entries are paired by index, so the two counts must agree.
static_assert(kStoredSettings.size() == BackupSettings::kTextCount);

namespace {

constexpr int kRestoreSteps = 20;
constexpr int kRestoreIdle = 21;

struct ReadbackQuery {
    const char* command;
    std::uint8_t replyKind;
};

// The read-back chain: the identity first, then every setting of the panel, one per tick.
constexpr ReadbackQuery kReadback[] = {
    {"*IDN?\r\n", ReplyKind::Identity},
    {":OUT?\r\n", ReplyKind::Out},
    {":VOLTAGE?\r\n", ReplyKind::Voltage},
    {":RANGE?\r\n", ReplyKind::Range},
    {":DPI?\r\n", ReplyKind::DarPiIrt},
    {":MODE?\r\n", ReplyKind::Mode},
    {":ALARM?\r\n", ReplyKind::Alarm},
    {":SPEED?\r\n", ReplyKind::Speed},
    {":SHORT?\r\n", ReplyKind::Short},
    {":BEEPER?\r\n", ReplyKind::Beeper},
    {":KLOCK?\r\n", ReplyKind::KeyLock},
    {":DOUBLE?\r\n", ReplyKind::Address}, // the Double setting is read as the address reply
    {":SWITCH?\r\n", ReplyKind::Switch},
    {":TSIGNAL?\r\n", ReplyKind::TestSignal},
    {":ILOCK?\r\n", ReplyKind::InterLock},
    {":ANALOG?\r\n", ReplyKind::Analog},
    {":UPPER?\r\n", ReplyKind::Upper},
    {":LOWER?\r\n", ReplyKind::Lower},
    {":MTIMER?\r\n", ReplyKind::MeasureTimer},
    {":DTIMER?\r\n", ReplyKind::DelayTimer},
    {":STIMER?\r\n", ReplyKind::ShortTimer},
    {":HEADER?\r\n", ReplyKind::Header},
};
// Steps count from 1, so Over is the first step past the last query: 23 for these 22 queries.
static_assert(std::size(kReadback) + 1 == ReadbackStep::Over);

// A limit goes back in ohms: its MΩ text with E+06, or the zero form below 0.001 MΩ.
std::string RestoreLimit(const char* keyword, const std::string& megohms) {
    // The cast to float matters at the boundary: "0.001" becomes exactly 0.001f and is not below
    // it, whereas the double would be. A text that does not start with a number reads as 0 and
    // takes the zero form.
    if (static_cast<float>(std::strtod(megohms.c_str(), nullptr)) < 0.001f)
        return std::string(keyword) + "0.00";
    return keyword + megohms + "E+06";
}

} // namespace

void InstrumentEngine::QuerySettingsStep(int step) {
    if (step < 1 || step > static_cast<int>(std::size(kReadback)))
        return;
    const ReadbackQuery& query = kReadback[step - 1];
    // The expected reply is set before the query goes out, so it already names this query's kind
    // when sending begins.
    m_state.m_nExpect = query.replyKind;
    std::string command = query.command;
    SendCommand(command, SendKind::Operator);
}

void InstrumentEngine::ReadBackSettings() {
    // As if the identity had just been asked: the next tick asks the first setting.
    m_state.m_nReadbackStep = ReadbackStep::Identity;
}

void InstrumentEngine::RestoreTick() {
    // The count starts at 0, so the first tick sends step 1 and the twentieth the header. The tick
    // after that only stops the timer and reports the end, one period after the last command.
    if (++m_state.m_nRestoreStep > kRestoreSteps) {
        m_state.m_nRestoreStep = kRestoreIdle;
        m_host.StopTimer(kRestoreTimer);
        m_host.OnEngineEvent(EngineEvent::RestoreEnded);
        return;
    }
    RestoreSettingsStep(m_state.m_nRestoreStep);
}

void InstrumentEngine::RestoreSettingsStep(int step) {
    std::string command;
    if (step == kRestoreSteps) {
        // Any flag other than 0 in the backup turns the header on.
        command = m_state.m_bHeader ? ":HEADER ON\r\n" : ":HEADER OFF\r\n";
    } else {
        // The step-th of the stored settings that a restore sends.
        int remaining = step;
        // Settings that are not restored are skipped without being counted. For step 3, remaining
        // falls to 2 and 1 on the first two restorable settings and reaches 0 on the third, which
        // is sent.
        for (const StoredSetting& setting : kStoredSettings) {
            if (setting.form == RestoreForm::NotRestored || --remaining > 0)
                continue;
            const std::string& text = m_state.*setting.member;
            command = setting.form == RestoreForm::Limit ? RestoreLimit(setting.keyword, text)
                                                         : setting.keyword + text;
            break;
        }
    }
    // When the table has no setting for this step, nothing is sent and the chain goes on with the
    // next tick.
    if (command.empty())
        return;
    SendCommand(command, SendKind::Operator);
    m_host.ShowMembers();
}

void InstrumentEngine::StartRestore(const BackupSettings& settings) {
    // The whole state is overwritten before the first command goes out. Each tick then builds its
    // command from the state as it is at that moment, not from the backup.
    for (std::size_t line = 0; line < settings.texts.size(); ++line)
        m_state.*kStoredSettings[line].member = settings.texts[line];
    m_state.m_bHeader = settings.header;
    m_host.ShowMembers();
    // Starting the timer again replaces a chain still running: it begins over from its first step.
    m_state.m_nRestoreStep = 0;
    m_host.StartTimer(kRestoreTimer, kRestorePeriodMs);
}

bool InstrumentEngine::SendingSettings() const {
    return SettingsQueued() || m_state.m_nRestoreStep < kRestoreIdle;
}

BackupSettings InstrumentEngine::CurrentSettings() const {
    BackupSettings settings;
    for (std::size_t line = 0; line < settings.texts.size(); ++line)
        settings.texts[line] = m_state.*kStoredSettings[line].member;
    settings.header = m_state.m_bHeader;
    return settings;
}
