#include "app/KestoDlg.h"
#include "app/StoredSettings.h"

#include "app/BackupFile.h"
#include "app/DefaultFileNames.h"
#include "app/SafeFileWriter.h"
#include "app/TextFileReader.h"
#include "app/TextModeFile.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "ui/ControlIds.h"

#include <filesystem>
#include <optional>

namespace {

constexpr int kRestorePeriodMs = 300;
// Translated where used.
constexpr const char* kRecordFilter = QT_TRANSLATE_NOOP("CKestoDlg", "Txt Files(*.txt)|*.txt||");
constexpr const char* kBackupFilter = QT_TRANSLATE_NOOP("CKestoDlg", "Data Files(*.dat)|*.dat||");

static_assert(kStoredSettings.size() == BackupSettings::kTextCount);

} // namespace

void CKestoDlg::OnButtonSave() {
    m_time = framework::Now();
    const std::optional<std::string> path = framework::ShowFileDialog(
        this, {.save = true,
               .defaultExtension = "txt",
               .initialName = RecordFileName(m_strSpeed, m_strVoltage, m_strDeviceId, m_time),
               .filter = framework::FromQString(tr(kRecordFilter)),
               .initialDirectory = GetExeDirectory(),
               .overwritePrompt = true});
    if (!path)
        return;
    if (!ReplaceFileContents(*path, TextModeBytes(m_strTestText))) {
        framework::MessageBox(this, tr("Fail To Save File!"));
        return;
    }
    m_bRecordsUnsaved = false;
}

void CKestoDlg::OnButtonClear() {
    m_strTestText.clear();
    SetMultiLineText(IDC_EDIT_TEST, m_strTestText);
    UpdateData(false);
    // The operator threw the records away on purpose: ending the program need not ask.
    m_bRecordsUnsaved = false;
    ClearRuns();
}

void CKestoDlg::OnButtonBackup() {
    m_time = framework::Now();
    const std::optional<std::string> path =
        framework::ShowFileDialog(this, {.save = true,
                                         .defaultExtension = "dat",
                                         .initialName = BackupFileName(m_strDeviceId, m_time),
                                         .filter = framework::FromQString(tr(kBackupFilter)),
                                         .initialDirectory = GetExeDirectory(),
                                         .overwritePrompt = true});
    if (!path)
        return;
    BackupSettings settings;
    for (std::size_t line = 0; line < settings.texts.size(); ++line)
        settings.texts[line] = this->*kStoredSettings[line].member;
    settings.header = m_bHeader;
    if (!ReplaceFileContents(*path, BackupFileBytes(settings)))
        framework::MessageBox(this, tr("Fail To Backup Setting!"));
}

void CKestoDlg::OnButtonRestore() {
    const std::optional<std::string> path =
        framework::ShowFileDialog(this, {.save = false,
                                         .defaultExtension = "dat",
                                         .initialName = "*.dat",
                                         .filter = framework::FromQString(tr(kBackupFilter)),
                                         .initialDirectory = GetExeDirectory(),
                                         .overwritePrompt = true});
    if (!path)
        return;
    const std::optional<std::string> bytes =
        ReadLeadingLines(*path, kBackupLineCount, kBackupReadMost);
    if (!bytes || !IsBackupFileText(*bytes)) {
        framework::MessageBox(this, tr("Fail To Restore Setting!"));
        return;
    }
    const BackupSettings settings = ParseBackupFile(*bytes);
    for (std::size_t line = 0; line < settings.texts.size(); ++line)
        this->*kStoredSettings[line].member = settings.texts[line];
    m_bHeader = settings.header;
    UpdateData(false);
    // Starting the timer again replaces a chain still running: it begins over from its first step.
    m_nRestoreStep = 0;
    SetTimer(kRestoreTimer, kRestorePeriodMs);
}

std::string CKestoDlg::GetExeDirectory() const {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without it the file dialogs open where the toolkit opens them by default.
    if (error)
        return {};
    std::string directory = executable.parent_path().string();
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}
