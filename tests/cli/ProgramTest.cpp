/*
 * Starts the built kesto-cli program as a child process and compares what it prints, and the
 * status it ends with, to the help texts, tables and port list linked into the test itself. The
 * port tests first put a live pseudo-terminal behind a link in /tmp, because the child can only
 * list what exists when it starts. The manual page is read as plain text and searched for the
 * names and values in those same tables, so a command option or setting added without a word in
 * the page fails here. The tools ldd and groff are run the same way, as processes.
 */
#include "cli/ExitCodes.h"
#include "cli/Options.h"
#include "cli/SettingKeys.h"
#include "engine/SettingCommands.h"
#include "serial/PortList.h"
#include "support/PseudoTerminal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace {

// What a finished child process leaves behind. The status starts at -1 so that a result never
// filled in cannot pass for an exit code of 0.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// kesto-cli as a process of its own, without a display or a chosen platform: it is Qt Core only.
Finished RunProgram(const QStringList& arguments) {
    QProcess process;
    // The rest of the environment is kept, since the child may need PATH or the library path to
    // start at all; the loop below takes out the display variables only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTO_CLI_PROGRAM), arguments);
    // EXPECT rather than ASSERT here, because ASSERT returns without a value and this function has
    // to return one. A child still running after 60 s is reported with its arguments, and the
    // QProcess destructor then ends it.
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
    // A crash is told apart from an exit here: after a crash the exit code means nothing, so the
    // status the tests compare would say little by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(Program, HelpNeedsNoDisplayAndListsTheExitCodes) {
    const Finished finished = RunProgram({"--help"});
    EXPECT_EQ(finished.status, kExitDone);
    // Equality shows that the program prints exactly the linked help text, with nothing before or
    // after it. What that text must contain is checked by the two loops below.
    EXPECT_EQ(finished.out, HelpText(Command::None));
    EXPECT_EQ(finished.err, "");
    // The two blanks before and the one after tie the name to its own entry in the list, so that
    // "run" inside another word or in a sentence does not count.
    for (const char* command : {"ports", "identify", "backup", "restore", "run"})
        EXPECT_NE(finished.out.find(std::string("  ") + command + " "), std::string::npos)
            << command;
    for (const ExitCodeMeaning& exit : kExitCodeMeanings)
        EXPECT_NE(finished.out.find(std::to_string(exit.code) + "  "), std::string::npos)
            << exit.code;
}

struct HelpRun {
    QStringList arguments;
    std::string out;
};

TEST(Program, EachCommandHasItsHelpAndTheVersion) {
    // Help and version win over the rest of the line: "restore --port P --help" is answered
    // although P is no device, and "identify --version" although no port is given.
    const HelpRun runs[] = {
        {{"run", "--help"}, HelpText(Command::Run)},
        {{"ports", "-h"}, HelpText(Command::Ports)},
        {{"restore", "--port", "P", "--help"}, HelpText(Command::Restore)},
        {{"--version"}, VersionText()},
        {{"identify", "--version"}, VersionText()},
    };
    for (const HelpRun& run : runs) {
        const Finished finished = RunProgram(run.arguments);
        EXPECT_EQ(finished.status, kExitDone) << run.arguments.join(' ').toStdString();
        EXPECT_EQ(finished.out, run.out) << run.arguments.join(' ').toStdString();
        EXPECT_EQ(finished.err, "");
    }
    EXPECT_TRUE(VersionText().starts_with("kesto-cli ")) << VersionText();
}

TEST(Program, AUsageErrorIsOneLineOnStandardErrorAndStatus2) {
    // One line for each kind of mistake: no command, an unknown command, a required option left
    // out, an option the command does not take, a setting value outside its list (600 V is not
    // offered), and a value that cannot be read.
    const QStringList lines[] = {
        {},
        {"measure"},
        {"run"},
        {"ports", "--port", "/dev/ttyS0"},
        {"run", "--port", "P", "--set", "voltage=600"},
        {"run", "--port", "P", "--duration", "forever"},
    };
    for (const QStringList& arguments : lines) {
        const Finished finished = RunProgram(arguments);
        const std::string line = arguments.join(' ').toStdString();
        EXPECT_EQ(finished.status, kExitUsage) << line;
        // Standard output stays empty on a refusal, so a script that reads the output never takes
        // an error message for a result.
        EXPECT_EQ(finished.out, "") << line;
        EXPECT_TRUE(finished.err.starts_with("kesto-cli: ")) << finished.err;
        // Exactly one newline means the message ends its line and does not run on to a second one,
        // such as a full usage text.
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_NE(finished.err.find("--help"), std::string::npos) << finished.err;
    }
}

// A virtual port made for the test, as the simulator makes one: a link in /tmp to a live
// pseudo-terminal.
class ListedLink {
public:
    // The process number keeps test programs that run side by side from asking for the same name.
    // The terminal is declared before the path, so it is already open when the link to it is made.
    ListedLink() : m_path("/tmp/ttyKestoCliTest-" + std::to_string(::getpid())) {
        std::filesystem::create_symlink(m_terminal.slavePath(), m_path);
    }
    // Takes away the link itself and not the device it points to. This runs before the members are
    // destroyed, so the link never outlives its terminal.
    ~ListedLink() { std::filesystem::remove(m_path); }
    // A copy would remove the same link a second time, and while the first object still needs it.
    ListedLink(const ListedLink&) = delete;
    ListedLink& operator=(const ListedLink&) = delete;
    const std::string& path() const { return m_path; }

private:
    PseudoTerminal m_terminal;
    std::string m_path;
};

TEST(Program, PortsJsonIsTheWindowsPortListInItsOrder) {
    const ListedLink link;
    const Finished finished = RunProgram({"ports", "--json"});
    // The list is taken a moment after the child took its own, so the two may differ in ports that
    // came or went in between.
    const std::vector<ListedPort> listed = ListSerialPortDetails();
    ASSERT_EQ(finished.status, kExitDone) << finished.err;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(finished.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << finished.out;
    ASSERT_TRUE(document.isArray());

    std::vector<std::string> paths;
    bool found = false;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject port = value.toObject();
        // A field must be there even when nothing is known about the port; an unknown value is
        // null, as the checks on the link show.
        for (const char* field :
             {"path", "hardware", "description", "manufacturer", "serial_number", "by_id"})
            EXPECT_TRUE(port.contains(field)) << field;
        EXPECT_TRUE(port["hardware"].isBool());
        paths.push_back(port["path"].toString().toStdString());
        // Other ports belong to the machine the test runs on, so only the test's own link has
        // values that can be foretold.
        if (paths.back() != link.path())
            continue;
        found = true;
        EXPECT_FALSE(port["hardware"].toBool());
        EXPECT_TRUE(port["description"].isNull());
        EXPECT_TRUE(port["by_id"].isNull());
    }
    EXPECT_TRUE(found) << finished.out;
    // The same order as the window's list; ports another test makes or removes meanwhile aside.
    std::vector<std::string> common;
    // Both lists are cut down to the ports they share, each keeping its own order. With A, L, C
    // listed and A, L, D printed, both become A, L; had the program printed L, A, the comparison
    // would fail.
    for (const ListedPort& port : listed)
        if (std::find(paths.begin(), paths.end(), port.path) != paths.end())
            common.push_back(port.path);
    std::vector<std::string> printed;
    for (const std::string& path : paths)
        if (std::find(common.begin(), common.end(), path) != common.end())
            printed.push_back(path);
    EXPECT_EQ(printed, common);
}

TEST(Program, PortsTextHasARowForTheVirtualPort) {
    const ListedLink link;
    const Finished finished = RunProgram({"ports"});
    ASSERT_EQ(finished.status, kExitDone) << finished.err;
    EXPECT_TRUE(finished.out.starts_with("PORT ")) << finished.out;
    std::istringstream lines(finished.out);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string path, kind;
        // Reading by words leaves the column widths free. The heading row goes through here too,
        // with "PORT" as its path, and matches nothing.
        words >> path >> kind;
        if (path == link.path()) {
            found = true;
            EXPECT_EQ(kind, "virtual");
        }
    }
    EXPECT_TRUE(found) << finished.out;
}

TEST(Program, LinksQtCoreButNoWidgetsAndNoGui) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(KESTO_CLI_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished(60000));
    ASSERT_EQ(ldd.exitCode(), 0);
    const std::string libraries = ldd.readAllStandardOutput().toStdString();
    // Finding Qt Core first shows that ldd did print a list; without that, the two checks for
    // missing libraries would also pass on empty output.
    EXPECT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6Widgets"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6Gui"), std::string::npos) << libraries;
}

// ---------------------------------------------------------------- the manual page

std::string ManualPage() {
    std::ifstream file(KESTO_CLI_MANUAL);
    // Stream buffer iterators keep blanks and line ends, which the searches for ".SH" and ".B"
    // lines depend on. A file that cannot be opened gives an empty page, which the test checks
    // first.
    std::string page(std::istreambuf_iterator<char>(file), {});
    // The page writes a hyphen one types as "\-", and the ohm sign by its groff name.
    const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"}, {"\\(*W", "Ω"}};
    // The search goes on behind the text just put in, so a replacement is never looked at again.
    for (const auto& [escape, text] : escapes)
        for (std::size_t at = page.find(escape); at != std::string::npos;
             at = page.find(escape, at + text.size()))
            page.replace(at, escape.size(), text);
    return page;
}

// Returns the part from the heading up to the next ".SH" line, or to the end of the page for the
// last section. An unknown title gives an empty string, in which the searches that follow find
// nothing.
std::string Section(const std::string& page, const std::string& title) {
    const std::size_t start = page.find(".SH " + title + "\n");
    if (start == std::string::npos)
        return {};
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManualPage, HasEveryCommandOptionKeyAndExitCode) {
    const std::string page = ManualPage();
    ASSERT_FALSE(page.empty()) << KESTO_CLI_MANUAL;
    for (const Command command :
         {Command::Ports, Command::Identify, Command::Stop, Command::Backup, Command::Restore,
          Command::Run, Command::Import, Command::History, Command::Report, Command::Baseline,
          Command::Procedure, Command::Due}) {
        EXPECT_NE(page.find(".B " + std::string(CommandName(command))), std::string::npos)
            << CommandName(command);
        // Every option the command's help names.
        std::istringstream help(HelpText(command));
        for (std::string word; help >> word;) {
            // Strips a word of the help down to the bare option: "[--port=PATH]" loses its
            // bracket, is cut at the "=", and leaves "--port". Words that do not start with two
            // dashes are passed over.
            word.erase(0, word.find_first_not_of("["));
            word = word.substr(0, word.find_first_of("]=.,;:)`'"));
            if (word.starts_with("--")) {
                EXPECT_NE(page.find(word), std::string::npos) << word;
            }
        }
    }
    const std::string settings = Section(page, "SETTINGS");
    ASSERT_FALSE(settings.empty());
    for (const ChoiceSetting& setting : kChoiceSettings) {
        // The line end after the key asks for the whole key on a line of its own, so a longer key
        // that begins the same way does not stand in for it.
        EXPECT_NE(settings.find(".B " + std::string(setting.key) + "\n"), std::string::npos)
            << setting.key;
        for (const char* item : setting.items)
            EXPECT_NE(settings.find(item), std::string::npos) << setting.key << " " << item;
    }
    for (const NumberSetting& setting : kNumberSettings) {
        EXPECT_NE(settings.find(".B " + std::string(setting.key) + "\n"), std::string::npos)
            << setting.key;
        EXPECT_NE(settings.find(AllowedValues(setting.key)), std::string::npos) << setting.key;
    }
    const std::string exitStatus = Section(page, "EXIT STATUS");
    for (const ExitCodeMeaning& exit : kExitCodeMeanings)
        EXPECT_NE(exitStatus.find(".B " + std::to_string(exit.code) + "\n"), std::string::npos)
            << exit.code;
    // How each way of ending a run treats it, with the status it ends with.
    const std::string endings = Section(page, "ENDINGS");
    for (const ExitCode code : {kExitDone, kExitLineLost, kExitFileRefused, kExitStopUnconfirmed,
                                kExitHungUp, kExitInterrupted, kExitBrokenPipe, kExitTerminated})
        EXPECT_NE(endings.find("status " + std::to_string(code)), std::string::npos) << code;
}

TEST(ManualPage, FormatsWithoutAWarning) {
    QProcess groff;
    // With -z groff formats the page but prints none of it, and -ww turns on its warnings, so
    // whatever reaches standard error is a complaint about the page.
    groff.start(QStringLiteral("groff"), {"-man", "-Tutf8", "-ww", "-z", KESTO_CLI_MANUAL});
    // Starting fails when the tool is missing, which says nothing about the page, so the test is
    // skipped and not failed.
    if (!groff.waitForStarted())
        GTEST_SKIP() << "groff is not installed";
    ASSERT_TRUE(groff.waitForFinished(60000));
    EXPECT_EQ(groff.exitCode(), 0);
    EXPECT_EQ(groff.readAllStandardError().toStdString(), "");
}

} // namespace
