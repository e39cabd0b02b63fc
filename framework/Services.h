#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;
class QString;
class QWidget;

namespace framework {

// What a file dialog is asked for; the filter is in the "description|pattern||" form.
struct FileDialogRequest {
    bool save = true;
    std::string defaultExtension; // appended when the operator types a name without one
    std::string initialName;
    std::string filter;
    std::string initialDirectory;
    bool overwritePrompt = true;
};

// Everything of the window system that a test must be able to replace: message boxes and file
// dialogs (the clocks are in engine/Clock.h). Real runs use the real ones; a test swaps in its own
// and restores them after.
struct Services {
    std::function<void(QWidget* owner, const std::string& text)> messageBox;
    // Returns true for Yes.
    std::function<bool(QWidget* owner, const std::string& text)> askYesNo;
    // A question with buttons of its own: the index of the one chosen. The last is the default
    // and what Escape or the close box choose: it must be the answer that changes nothing.
    std::function<int(QWidget* owner, const std::string& text,
                      const std::vector<std::string>& buttons)>
        askChoice;
    // The chosen full path, or nothing when the operator cancelled.
    std::function<std::optional<std::string>(QWidget* owner, const FileDialogRequest&)> fileDialog;
};

Services& GetServices();
Services RealServices();

// Shorthands used by the program. A text the operator reads is written translatable, tr("..."),
// and reaches these already in the chosen language.
void MessageBox(QWidget* owner, const QString& text);
bool AskYesNo(QWidget* owner, const QString& text);
int AskChoice(QWidget* owner, const QString& text, const std::vector<QString>& buttons);
std::optional<std::string> ShowFileDialog(QWidget* owner, const FileDialogRequest& request);

// The box the operator sees: titled with the program's name, with one OK button, or with Yes and
// No (No the default) for a question.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text, bool question);

// The title of every message box: the executable's file name without its extension.
std::string ApplicationName();

// Turns "Txt Files(*.txt)|*.txt||" into the toolkit's "Txt Files(*.txt) (*.txt)".
std::string ToToolkitFilter(const std::string& filter);

} // namespace framework
