/*
 * Puts message boxes, questions and file dialogs behind a replaceable table of functions. Callers
 * use the shorthands, which convert QString to UTF-8 bytes where needed and go through the one
 * table GetServices holds; its initial entries convert back and run modal Qt dialogs. Replacing an
 * entry therefore redirects later shorthand calls. ToToolkitFilter rewrites the request's filter
 * for Qt just before the file dialog is built.
 */
#include "framework/Services.h"

#include "framework/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace framework {

namespace {

void RealMessageBox(QWidget* owner, const std::string& text) {
    MakeMessageBox(owner, text, false)->exec();
}

bool RealAskYesNo(QWidget* owner, const std::string& text) {
    return MakeMessageBox(owner, text, true)->exec() == QMessageBox::Yes;
}

// Returns an index into buttons, which must hold at least one caption because the last button is
// read with back().
int RealAskChoice(QWidget* owner, const std::string& text,
                  const std::vector<std::string>& buttons) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(owner, text, true);
    // Drops the Yes and No that MakeMessageBox supplied for a question, leaving its title, text
    // and icon.
    box->setStandardButtons(QMessageBox::NoButton);
    std::vector<QAbstractButton*> added;
    added.reserve(buttons.size());
    for (const std::string& caption : buttons)
        added.push_back(box->addButton(ToQString(caption), QMessageBox::AcceptRole));
    box->setDefaultButton(qobject_cast<QPushButton*>(added.back()));
    box->setEscapeButton(added.back());
    box->exec();
    // The pointers in added keep the captions' order, so the position found is the answer; if no
    // button is found the last index stands in, the same answer Escape gives.
    const auto chosen = std::find(added.begin(), added.end(), box->clickedButton());
    return chosen == added.end() ? static_cast<int>(added.size()) - 1
                                 : static_cast<int>(chosen - added.begin());
}

std::optional<std::string> RealFileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, QString(), ToQString(request.initialDirectory),
                       ToQString(ToToolkitFilter(request.filter)));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    // Qt's option is worded the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.initialName.empty())
        dialog.selectFile(ToQString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQString(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text,
                                            bool question) {
    auto box = std::make_unique<QMessageBox>(
        question ? QMessageBox::Question : QMessageBox::NoIcon, ToQString(ApplicationName()),
        ToQString(text), question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    if (question)
        box->setDefaultButton(QMessageBox::No);
    return box;
}

Services RealServices() {
    return Services{RealMessageBox, RealAskYesNo, RealAskChoice, RealFileDialog};
}

Services& GetServices() {
    // Built on the first call and shared from then on; the returned reference lets a replaced
    // entry stay in force until it is put back.
    static Services services = RealServices();
    return services;
}

void MessageBox(QWidget* owner, const QString& text) {
    GetServices().messageBox(owner, FromQString(text));
}

bool AskYesNo(QWidget* owner, const QString& text) {
    return GetServices().askYesNo(owner, FromQString(text));
}

int AskChoice(QWidget* owner, const QString& text, const std::vector<QString>& buttons) {
    std::vector<std::string> captions;
    captions.reserve(buttons.size());
    for (const QString& button : buttons)
        captions.push_back(FromQString(button));
    return GetServices().askChoice(owner, FromQString(text), captions);
}

std::optional<std::string> ShowFileDialog(QWidget* owner, const FileDialogRequest& request) {
    return GetServices().fileDialog(owner, request);
}

std::string ApplicationName() {
    // completeBaseName drops only the last suffix, so "tool.v2.exe" gives "tool.v2".
    const QString path = QCoreApplication::applicationFilePath();
    return FromQString(path.isEmpty() ? QCoreApplication::applicationName()
                                      : QFileInfo(path).completeBaseName());
}

// For "Text|*.txt;*.log|All|*.*||" the first pass yields "Text (*.txt *.log)", the second appends
// ";;All (*.*)", and the third finds the empty entry and stops.
std::string ToToolkitFilter(const std::string& filter) {
    // Pairs of description and pattern, separated by '|', ended by an empty entry.
    std::string result;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t descEnd = filter.find('|', pos);
        if (descEnd == std::string::npos || descEnd == pos)
            break;
        const size_t patternEnd = filter.find('|', descEnd + 1);
        const std::string description = filter.substr(pos, descEnd - pos);
        const std::string pattern =
            filter.substr(descEnd + 1, patternEnd == std::string::npos ? std::string::npos
                                                                       : patternEnd - descEnd - 1);
        std::string patterns = pattern;
        // Qt separates the patterns within one filter by blanks, not semicolons.
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (!result.empty())
            result += ";;";
        result.append(description).append(" (").append(patterns).append(")");
        // The last pattern may lack its closing bar; going on would wrap npos + 1 to 0 and read
        // the filter from the start again.
        if (patternEnd == std::string::npos)
            break;
        pos = patternEnd + 1;
    }
    return result;
}

} // namespace framework
