#include "fuzz/RestoreHarness.h"

#include "engine/BackupFile.h"
#include "engine/StoredSettings.h"

#include <fstream>

namespace {

constexpr int kRestoreIdle = 21;

static_assert(kStoredSettings.size() + 1 == kBackupLineCount);

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

std::string RestoreHarness::Run(std::string_view fileBytes) {
    m_host.ForgetReports();
    // The restore chain logs every command it sends: each file starts with an empty log, so that
    // the log cannot grow without end over a run.
    m_state.m_strLog.clear();
    return Check(fileBytes);
}

std::string RestoreHarness::Check(std::string_view fileBytes) {
    if (!IsBackupFileText(fileBytes)) {
        // The window refuses the restore on this answer, before anything changes or is sent.
        if (ReadAsBackup(fileBytes))
            return "RESTORE... took a file that is not a backup";
        return {};
    }
    if (std::string problem = Restore(fileBytes); !problem.empty())
        return problem;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        if (!IsLineText(fileBytes, line, m_state.*kStoredSettings[line].member))
            return "setting " + std::to_string(line + 1) + " is not its line of the file";

    // BACKUP... of what was restored writes 21 lines that restore to the same values.
    BackupSettings restored;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        restored.texts[line] = m_state.*kStoredSettings[line].member;
    restored.header = m_state.m_bHeader;
    const std::string backupBytes = BackupFileBytes(m_engine.CurrentSettings());
    std::size_t lineEnds = 0;
    for (std::size_t at = backupBytes.find("\r\n"); at != std::string::npos;
         at = backupBytes.find("\r\n", at + 2))
        ++lineEnds;
    if (lineEnds != kBackupLineCount || !backupBytes.ends_with("\r\n"))
        return "the backup of restored settings is not 21 lines";
    if (std::string problem = Restore(backupBytes); !problem.empty())
        return problem;
    for (std::size_t line = 0; line < kStoredSettings.size(); ++line)
        if (m_state.*kStoredSettings[line].member != restored.texts[line])
            return "setting " + std::to_string(line + 1) + " changed by backup and restore";
    if (m_state.m_bHeader != restored.header)
        return "the Header flag changed by backup and restore";
    return RunRestoreChain();
}

std::optional<BackupSettings> RestoreHarness::ReadAsBackup(std::string_view bytes) {
    const std::filesystem::path file = m_dir.path() / "restore.dat";
    WriteFile(file, bytes);
    return ReadBackupFile(file.string());
}

std::string RestoreHarness::Restore(std::string_view bytes) {
    const std::optional<BackupSettings> settings = ReadAsBackup(bytes);
    if (!settings)
        return "RESTORE... refused a readable file";
    m_engine.StartRestore(*settings);
    if (m_state.m_nRestoreStep != 0 || !m_host.TimerRunning(InstrumentEngine::kRestoreTimer))
        return "RESTORE... did not start the restore chain";
    return {};
}

std::string RestoreHarness::RunRestoreChain() {
    for (int tick = 0; tick < kRestoreIdle; ++tick)
        m_engine.RestoreTick();
    if (m_state.m_nRestoreStep != kRestoreIdle ||
        m_host.TimerRunning(InstrumentEngine::kRestoreTimer))
        return "the restore chain did not end after its last step";
    if (m_host.Count(EngineEvent::RestoreEnded) != 1)
        return "the restore chain did not report its end once";
    return {};
}
