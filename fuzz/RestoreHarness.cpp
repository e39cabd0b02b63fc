#include "fuzz/RestoreHarness.h"

#include "engine/BackupFile.h"
#include "engine/StoredSettings.h"

#include <QCoreApplication>
#include <array>
#include <fstream>
#include <iterator>

namespace {

constexpr int kRestoreTimer = 2;
constexpr int kRestoreIdle = 21;

static_assert(kStoredSettings.size() + 1 == kBackupLineCount);

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether `text` is what line `index` (from 0) of `bytes` reads as: the line as it stands, its
// line end removed and cut at a NUL; a line past the end of the bytes reads as empty.
bool IsLineText(std::string_view bytes, std::size_t index, const std::string& text) {
    for (std::size_t line = 0; line < index && !bytes.empty(); ++line) {
        const std::size_t end = bytes.find('\n');
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    if (text.find_first_of(std::string_view("\n\0", 2)) != std::string::npos ||
        !bytes.starts_with(text))
        return false;
    const std::string_view rest = bytes.substr(text.size());
    return rest.empty() || rest.starts_with('\0') || rest.starts_with('\n') ||
           rest.starts_with("\r\n");
}

} // namespace

RestoreHarness::RestoreHarness() {
    m_dlg.Create();
}

std::string RestoreHarness::Run(std::string_view fileBytes) {
    std::string problem = Check(fileBytes);
    // Nothing of an input outlives it here: libFuzzer takes what an input leaves allocated
    // for a possible leak.
    m_services.messages.clear();
    m_services.fileRequests.clear();
    return problem;
}

std::string RestoreHarness::Check(std::string_view fileBytes) {
    // The restore chain logs every command it sends: each file starts with an empty log, so that
    // the log cannot grow without end over a run.
    m_dlg.m_strLog.clear();
    if (!IsBackupFileText(fileBytes))
        return Refuse(fileBytes);
    if (std::string problem = Restore(fileBytes); !problem.empty())
        return problem;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        if (!IsLineText(fileBytes, line, m_dlg.*kStoredSettings[line].member))
            return "setting " + std::to_string(line + 1) + " is not its line of the file";

    // BACKUP... of what was restored writes 21 lines that restore to the same values.
    BackupSettings restored;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        restored.texts[line] = m_dlg.*kStoredSettings[line].member;
    restored.header = m_dlg.m_bHeader;
    const std::filesystem::path backup = m_dir.path() / "backup.dat";
    m_services.fileAnswers.push_back(backup.string());
    m_dlg.OnButtonBackup();
    const std::string backupBytes = ReadFile(backup);
    std::size_t lineEnds = 0;
    for (std::size_t at = backupBytes.find("\r\n"); at != std::string::npos;
         at = backupBytes.find("\r\n", at + 2))
        ++lineEnds;
    if (lineEnds != kBackupLineCount || !backupBytes.ends_with("\r\n"))
        return "the backup of restored settings is not 21 lines";
    if (std::string problem = Restore(backupBytes); !problem.empty())
        return problem;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        if (m_dlg.*kStoredSettings[line].member != restored.texts[line])
            return "setting " + std::to_string(line + 1) + " changed by backup and restore";
    if (m_dlg.m_bHeader != restored.header)
        return "the Header flag changed by backup and restore";

    std::string problem = RunRestoreChain();
    // What the event loop would do between ticks, so that posted work does not pile up.
    QCoreApplication::sendPostedEvents();
    return problem;
}

std::string RestoreHarness::Refuse(std::string_view bytes) {
    std::array<std::string, kStoredSettings.size()> before;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        before[line] = m_dlg.*kStoredSettings[line].member;
    const int header = m_dlg.m_bHeader;
    const int step = m_dlg.m_nRestoreStep;
    const bool chainRunning = m_dlg.IsTimerRunning(kRestoreTimer);
    const std::filesystem::path file = m_dir.path() / "restore.dat";
    WriteFile(file, bytes);
    m_services.fileAnswers.push_back(file.string());
    m_dlg.OnButtonRestore();
    if (m_services.messages != std::vector<std::string>{"Fail To Restore Setting!"})
        return "RESTORE... did not refuse a file that is not a backup";
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        if (m_dlg.*kStoredSettings[line].member != before[line])
            return "a refused file changed setting " + std::to_string(line + 1);
    if (m_dlg.m_bHeader != header || m_dlg.m_nRestoreStep != step ||
        m_dlg.IsTimerRunning(kRestoreTimer) != chainRunning || !m_dlg.m_strLog.empty())
        return "a refused file changed the Header flag or the restore chain, or sent something";
    return {};
}

std::string RestoreHarness::Restore(std::string_view bytes) {
    const std::filesystem::path file = m_dir.path() / "restore.dat";
    WriteFile(file, bytes);
    m_services.fileAnswers.push_back(file.string());
    m_dlg.OnButtonRestore();
    if (!m_services.messages.empty())
        return "RESTORE... refused a readable file: " + m_services.messages.front();
    if (m_dlg.m_nRestoreStep != 0 || !m_dlg.IsTimerRunning(kRestoreTimer))
        return "RESTORE... did not start the restore chain";
    return {};
}

std::string RestoreHarness::RunRestoreChain() {
    for (int tick = 0; tick < kRestoreIdle; ++tick)
        m_dlg.m_engine.RestoreTick();
    if (m_dlg.m_nRestoreStep != kRestoreIdle || m_dlg.IsTimerRunning(kRestoreTimer))
        return "the restore chain did not end after its last step";
    if (m_services.messages != std::vector<std::string>{"Restore Parameters End!"})
        return "the restore chain did not report its end once";
    return {};
}
