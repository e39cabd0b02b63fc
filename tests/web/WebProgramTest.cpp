// kesto-web's command line: --help and --version without a display, the exit codes, addresses
// beyond this machine refused without TLS and users before anything is opened, a history it
// cannot open; and its manual page.
#include "web/ListenAddress.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "support/TempDir.h"

namespace {

struct WebRun {
    int status = -1;
    std::string out;
    std::string err;
};

// kesto-web without a display or a chosen platform, its settings in `folder`.
WebRun RunWeb(const QStringList& arguments, const std::string& folder) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever the developer's shell sets for these would otherwise be inherited: a display would
    // hide that the program needs one, and a KESTO_DATABASE would reach the runs below that give
    // no --database.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KESTO_DATABASE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(folder));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTO_WEB_PROGRAM), arguments);
    // A failed expectation here does not stop the helper, so a run that hangs for 60 seconds is
    // reported with its arguments and the caller's own checks still follow.
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
    // QProcess gives a meaningful exit code for a normal exit only, so a crash has to be told
    // apart before the status is compared.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Both the --help text and the manual page are searched for these, so an option added here must be
// described in both. The last entry is a command and not an option.
const char* const kOptions[] = {"--database",
                                "--listen",
                                "--tls-cert",
                                "--tls-key",
                                "--users",
                                "--title",
                                "--max-header-bytes",
                                "--max-body-bytes",
                                "--max-connections",
                                "--max-connections-per-address",
                                "--idle-timeout",
                                "--header-timeout",
                                "--threads",
                                "--help",
                                "--version",
                                "user add"};
// Shared in the same way: --help and the manual page must each list these codes, though they are
// laid out differently there.
const int kExitCodes[] = {0, 2, 3, 7, 8};

TEST(WebProgram, HelpAndVersionNeedNoDisplay) {
    TempDir temp;
    const WebRun help = RunWeb({"--help"}, temp.path().string());
    EXPECT_EQ(help.status, 0);
    // Help that was asked for belongs on standard output; a warning about a missing display would
    // show up here.
    EXPECT_EQ(help.err, "");
    for (const char* option : kOptions)
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The spaces around the number match a row of the exit code table. A bare "2" would be found
    // in some other number of the text.
    for (const int code : kExitCodes)
        EXPECT_NE(help.out.find("  " + std::to_string(code) + "   "), std::string::npos) << code;
    const WebRun version = RunWeb({"--version"}, temp.path().string());
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("kesto-web ")) << version.out;
}

// Refused with status 2 before the history is opened: the one named does not exist, which
// would give 7.
TEST(WebProgram, AnAddressBeyondThisMachineWithoutTlsAndUsersIsRefusedBeforeAnythingIsOpened) {
    TempDir temp;
    // The history's name is only a path: nothing creates it, and the last check of the test makes
    // sure that no run did.
    const std::string history = (temp.path() / "none.sqlite").string();
    const QString users = QString::fromStdString((temp.path() / "users").string());
    for (const char* listen :
         {"0.0.0.0:8080", "192.168.1.10:8080", "[::]:8080", "10.0.0.1:0", "[2001:db8::1]:80"}) {
        // None of the three sets is enough: neither protection, users without TLS, and TLS without
        // users. With five addresses that makes fifteen runs. The test makes none of the files it
        // names here.
        for (const QStringList& with :
             {QStringList{}, QStringList{"--users", users},
              QStringList{"--tls-cert", "cert.pem", "--tls-key", "key.pem"}}) {
            const WebRun run = RunWeb(
                QStringList{"--database", QString::fromStdString(history), "--listen", listen} +
                    with,
                temp.path().string());
            EXPECT_EQ(run.status, 2)
                << listen << " " << with.join(' ').toStdString() << ": " << run.err;
            // Status 2 also stands for a mistyped command line, so the message is what shows that
            // the address was refused for want of protection.
            EXPECT_NE(run.err.find("needs TLS and a users file"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "") << listen;
        }
    }
    // These cannot be read as an address and a port: no address, an empty port, a port above
    // 65535, a port that is a word, and an IPv6 address without brackets. The message must point
    // to --help.
    for (const char* listen :
         {"8080", "127.0.0.1:", "127.0.0.1:99999", "127.0.0.1:http", "::1:8080"}) {
        const WebRun run = RunWeb({"--listen", listen}, temp.path().string());
        EXPECT_EQ(run.status, 2) << listen << ": " << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    // An option the program does not have, and a certificate without its key, are errors of the
    // command line too.
    EXPECT_EQ(RunWeb({"--port", "80"}, temp.path().string()).status, 2);
    EXPECT_EQ(RunWeb({"--tls-cert", "cert.pem"}, temp.path().string()).status, 2);
    EXPECT_FALSE(std::filesystem::exists(history));
}

// A title is text for a page's foot: some, not too long, without control characters.
TEST(WebProgram, ATitleThatCannotNameTheHistoryIsRefused) {
    TempDir temp;
    const std::string history = (temp.path() / "none.sqlite").string();
    // In order: an empty title, one of 201 characters, a line break, an escape character that
    // starts a terminal colour sequence, and the delete character 0x7f, which lies above the
    // printable ASCII characters.
    for (const std::string& title : {std::string(), std::string(201, 'a'), std::string("Plant\nB"),
                                     std::string("\x1b[31mA"), std::string("A\x7f")}) {
        const WebRun run = RunWeb({"--database", QString::fromStdString(history), "--title",
                                   QString::fromStdString(title)},
                                  temp.path().string());
        EXPECT_EQ(run.status, 2) << title << ": " << run.err;
        // The message has to begin with the option's name, so a status 2 caused by another
        // argument does not pass for a refused title.
        EXPECT_TRUE(run.err.starts_with("kesto-web: --title ")) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(history));
}

TEST(WebProgram, AHistoryItCannotOpenEndsItWith7AndIsNotMade) {
    TempDir temp;
    // The folder "none" is missing as well, so the history can neither be opened nor be made at
    // this path.
    const std::string history = (temp.path() / "none" / "history.sqlite").string();
    const WebRun run =
        RunWeb({"--database", QString::fromStdString(history), "--listen", "127.0.0.1:0"},
               temp.path().string());
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_NE(run.err.find(history), std::string::npos) << run.err;
    // Looking for the folder and not for the file also catches a program that makes the missing
    // folder and then fails.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "none"));
}

struct ListenCase {
    const char* name;
    const char* text;
    bool read;
    bool onlyThisMachine; // when read
    quint16 port;         // when read
};

class ListenAddresses : public testing::TestWithParam<ListenCase> {};

TEST_P(ListenAddresses, AreReadAndKnownForWhoReachesThem) {
    const ListenCase& c = GetParam();
    const ListenChoice choice = ParseListenAddress(c.text);
    // Fatal on a mismatch, since the lines below read the address when there is one and the error
    // when there is none.
    ASSERT_EQ(choice.address.has_value(), c.read) << choice.error;
    if (!choice.address) {
        // The refusal names what it refuses.
        const std::string text = c.text;
        EXPECT_NE(choice.error.find(text.substr(0, text.rfind(':'))), std::string::npos)
            << choice.error;
        // A refused text has no address to look at, so the last two fields of its case are never
        // compared.
        return;
    }
    EXPECT_EQ(choice.address->OnlyThisMachine(), c.onlyThisMachine);
    EXPECT_EQ(choice.address->port, c.port);
}

const ListenCase kListenCases[] = {
    {"Ipv4Loopback", "127.0.0.1:8080", true, true, 8080},
    {"AnotherLoopbackOf127", "127.1.2.3:80", true, true, 80},
    {"LocalhostOnAnyFreePort", "localhost:0", true, true, 0},
    {"LocalhostInCapitals", "LOCALHOST:8080", true, true, 8080},
    {"Ipv6Loopback", "[::1]:8080", true, true, 8080},
    {"AnyIpv4Address", "0.0.0.0:8080", true, false, 8080},
    {"AnyIpv6Address", "[::]:8443", true, false, 8443},
    {"PrivateNetwork", "192.168.0.5:8080", true, false, 8080},
    {"Ipv4MappedIntoIpv6", "[::ffff:10.0.0.1]:80", true, false, 80},
    {"HostName", "example.com:80", false, false, 0},
    {"NoPort", "127.0.0.1", false, false, 0},
    {"Ipv6WithoutBrackets", "::1:8080", false, false, 0},
    {"Ipv4InBrackets", "[127.0.0.1]:80", false, false, 0},
    {"PortAbove65535", "127.0.0.1:65536", false, false, 0},
    {"NoAddress", ":8080", false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Addresses, ListenAddresses, testing::ValuesIn(kListenCases),
                         [](const testing::TestParamInfo<ListenCase>& info) {
                             // GoogleTest accepts letters and digits in such a name and wants each
                             // to be unique, which the names in the table must keep to.
                             return std::string(info.param.name);
                         });

std::string ManualPage() {
    std::ifstream file(KESTO_WEB_MANUAL);
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    // The manual's source writes a hyphen as a backslash and a hyphen. Replacing the pairs turns
    // "\-\-users" into "--users", so that kOptions can be searched for as they are. The search
    // goes on from the hyphen just written, which cannot match again without a backslash.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.replace(at, 2, "-");
    return page;
}

TEST(WebManualPage, HasEveryOptionExitCodeAndTheWarning) {
    const std::string page = ManualPage();
    // A page that cannot be read comes back empty; stopping here gives its path once, not a
    // failure for each option.
    ASSERT_FALSE(page.empty()) << KESTO_WEB_MANUAL;
    for (const char* option : kOptions)
        EXPECT_NE(page.find(option), std::string::npos) << option;
    // The line break ends the number, so ".B 20" would not count as code 2.
    for (const int code : kExitCodes)
        EXPECT_NE(page.find(".B " + std::to_string(code) + "\n"), std::string::npos) << code;
    EXPECT_NE(page.find("every local user"), std::string::npos);
    // A section heading is a line of its own: two run together would render as one.
    const QRegularExpression heading(QStringLiteral("^\\.SH [A-Z ]+$"));
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        // In ".SH FILES.SH NOTES" the second full stop is outside the letters and spaces the
        // pattern allows, so the line fails.
        if (line.starts_with(".SH")) {
            EXPECT_TRUE(heading.match(QString::fromStdString(line)).hasMatch()) << line;
        }
    }
    QProcess groff;
    // -ww turns on all of groff's warnings and -z drops the formatted page, which leaves standard
    // error to tell whether the source is sound.
    groff.start(QStringLiteral("groff"), {"-man", "-Tutf8", "-ww", "-z", KESTO_WEB_MANUAL});
    // The checks above have already run by now, so without groff just the rendering goes untested.
    if (!groff.waitForStarted())
        GTEST_SKIP() << "groff is not installed";
    ASSERT_TRUE(groff.waitForFinished(60000));
    EXPECT_EQ(groff.exitCode(), 0);
    // groff can warn and still exit with 0, so the exit code alone would miss a warning.
    EXPECT_EQ(groff.readAllStandardError().toStdString(), "");
}

} // namespace
