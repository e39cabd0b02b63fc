/*
 * Handles the files the operator picks: test records saved as text, and instrument settings backed
 * up and restored. Each handler asks for a path first, and a cancelled dialog ends it without
 * writing or sending anything. Saving and clearing also maintain m_bRecordsUnsaved, which CanEnd
 * reads to decide whether closing needs a question. Backup takes its settings from the engine and
 * restore hands them back to it.
 */
#include "app/KestoDlg.h"

#include "engine/BackupFile.h"
#include "engine/Clock.h"
#include "engine/DefaultFileNames.h"
#include "engine/SafeFileWriter.h"
#include "engine/TextModeFile.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "ui/ControlIds.h"

#include <filesystem>
#include <optional>

namespace {

// Translated where used.
constexpr const char* kRecordFilter = QT_TRANSLATE_NOOP("CKestoDlg", "Txt Files(*.txt)|*.txt||");
constexpr const char* kBackupFilter = QT_TRANSLATE_NOOP("CKestoDlg", "Data Files(*.dat)|*.dat||");

} // namespace

void CKestoDlg::OnButtonSave() {
    // Taken before the dialog opens, so the proposed name carries the time of the click and not
    // that of the confirmation.
    m_time = Now();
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
    // Reached only after a successful write: a cancelled or failed save leaves the flag as it was,
    // and CanEnd still asks about unsaved records.
    m_bRecordsUnsaved = false;
}

void CKestoDlg::OnButtonClear() {
    m_strTestText.clear();
    SetMultiLineText(IDC_EDIT_TEST, m_strTestText);
    UpdateData(false);
    // The operator threw the records away on purpose: ending the program need not ask.
    m_bRecordsUnsaved = false;
    // The archiver was built on this same object in CreateHistoryControls, so the runs are emptied
    // in place and the object is not replaced.
    m_pRuns->Clear();
}

void CKestoDlg::OnButtonBackup() {
    m_time = Now();
    const std::optional<std::string> path =
        framework::ShowFileDialog(this, {.save = true,
                                         .defaultExtension = "dat",
                                         .initialName = BackupFileName(m_strDeviceId, m_time),
                                         .filter = framework::FromQString(tr(kBackupFilter)),
                                         .initialDirectory = GetExeDirectory(),
                                         .overwritePrompt = true});
    if (!path)
        return;
    // No UpdateData(true) is needed first, because the number boxes collect at each keystroke. A
    // backup holds settings and not records, so m_bRecordsUnsaved stays untouched.
    if (!ReplaceFileContents(*path, BackupFileBytes(m_engine.CurrentSettings())))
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
    const std::optional<BackupSettings> settings = ReadBackupFile(*path);
    // An unreadable file stops here, before any setting is sent to the instrument.
    if (!settings) {
        framework::MessageBox(this, tr("Fail To Restore Setting!"));
        return;
    }
    // The end of the restore is announced by OnEngineEvent when RestoreEnded arrives, not here.
    m_engine.StartRestore(*settings);
}

// Follows the Linux link to the running program, so the result does not depend on the working
// directory. It ends in a slash: /opt/tool/app gives /opt/tool/. Failure gives an empty string.
std::string CKestoDlg::GetExeDirectory() const {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without it the file dialogs open where the toolkit opens them by default.
    if (error)
        return {};
    std::string directory = executable.parent_path().string();
    // The empty test must come first, since back() on an empty string is undefined. A program
    // directly under the root already has "/" and gets no second slash.
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}
