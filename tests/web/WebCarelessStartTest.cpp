// kesto-web refuses a careless set-up at the start, before the history is opened or a port
// listened on: one line naming the file and what to do, exit status 2. A certificate near its
// end is served with a warning; files handed over as systemd's credentials are served.
#include "AccessLists.h"
#include "HttpClient.h"
#include "WebProcess.h"
#include "history/HistoryStore.h"
#include "web/UsersFile.h"

#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <QProcess>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kServedCertificate = KESTO_WEB_FIXTURES "/test-cert.pem";
const std::string kServedKey = KESTO_WEB_FIXTURES "/test-key.pem";

// A copy of `from` in `folder`, of mode `mode`.
std::string CopyOf(const std::string& from, const fs::path& folder, const std::string& name,
                   mode_t mode) {
    // The mode is set by chmod after the copy, as chmod gives exactly the bits asked for, whatever
    // the umask or the mode of the file copied.
    const fs::path to = folder / name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    EXPECT_EQ(::chmod(to.c_str(), mode), 0);
    return to.string();
}

// A users file with the one user alice, of mode `mode`. WriteUsersFile returns an empty string
// when it succeeded, and the mode is set afterwards because the writer gives the file a mode of
// its own.
std::string UsersFileOf(const fs::path& folder, const std::string& name, mode_t mode) {
    const std::string path = (folder / name).string();
    EXPECT_EQ(WriteUsersFile(path, {{"alice", HashPassword("pw")}}), "");
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

std::string BytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// One careless set-up and the error it must give. Both functions get the same folder, but only
// `files` creates anything; `said` builds the paths again from the same file names, so a name
// changed in one must be changed in the other.
struct CarelessCase {
    const char* name;
    // The certificate, key and users file, made in the folder given.
    std::function<std::vector<std::string>(const fs::path&)> files;
    std::function<std::string(const fs::path&)> said; // the whole line on standard error
};

// GoogleTest finds this by the argument's type and shows the name in its messages instead of the
// bytes of the struct.
void PrintTo(const CarelessCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> Files(const std::string& certificate, const std::string& key,
                               const std::string& users) {
    return {"--tls-cert", certificate, "--tls-key", key, "--users", users};
}

const CarelessCase kCarelessCases[] = {
    {"AKeyOfMode0666",
     [](const fs::path& at) {
         // 0666 lets group and others read and write. The line expected names only the widest
         // circle, every user, and joins both rights: "read and changed".
         return Files(kServedCertificate, CopyOf(kServedKey, at, "key.pem", 0666),
                      UsersFileOf(at, "users", 0600));
     },
     [](const fs::path& at) {
         const std::string key = (at / "key.pem").string();
         return "kesto-web: --tls-key " + key +
                " can be read and changed by every user of this machine: let its owner alone "
                "read it (chmod 600 " +
                key + ")";
     }},
    {"AKeyItsGroupReads",
     [](const fs::path& at) {
         // 0640 adds only the group's read bit to the owner's rights, so the line speaks of a
         // group and of reading alone.
         return Files(kServedCertificate, CopyOf(kServedKey, at, "key.pem", 0640),
                      UsersFileOf(at, "users", 0600));
     },
     [](const fs::path& at) {
         return "kesto-web: --tls-key " + (at / "key.pem").string() + " can be read by a group";
     }},
    {"ALinkToAKeyEveryoneReads",
     [](const fs::path& at) {
         // The mode that counts is that of the file the link leads to, here 0644, while the line
         // names the link, the path given on the command line.
         fs::create_symlink(CopyOf(kServedKey, at, "key.pem", 0644), at / "link.pem");
         return Files(kServedCertificate, (at / "link.pem").string(),
                      UsersFileOf(at, "users", 0600));
     },
     [](const fs::path& at) {
         return "kesto-web: --tls-key " + (at / "link.pem").string() +
                " can be read by every user of this machine";
     }},
    {"AUsersFileOfMode0644",
     [](const fs::path& at) {
         return Files(kServedCertificate, kServedKey, UsersFileOf(at, "users", 0644));
     },
     [](const fs::path& at) {
         const std::string users = (at / "users").string();
         return "kesto-web: --users " + users +
                " can be read by every user of this machine: let its owner alone read it "
                "(chmod 600 " +
                users + ")";
     }},
    {"AUsersFileItsGroupChanges",
     [](const fs::path& at) {
         // 0620 lets the group write but not read, so a check of the read bits alone would let it
         // pass.
         return Files(kServedCertificate, kServedKey, UsersFileOf(at, "users", 0620));
     },
     [](const fs::path& at) {
         return "kesto-web: --users " + (at / "users").string() + " can be changed by a group";
     }},
    {"AUsersFileItsGroupReads",
     [](const fs::path& at) {
         return Files(kServedCertificate, kServedKey, UsersFileOf(at, "users", 0640));
     },
     [](const fs::path& at) {
         return "kesto-web: --users " + (at / "users").string() + " can be read by a group";
     }},
    {"AnExpiredCertificate",
     [](const fs::path& at) {
         // The years 2000 and 2100 lie far from the present, so neither this case nor the next
         // depends on the day the tests run.
         return Files(KESTO_WEB_FIXTURES "/expired-cert.pem", kServedKey,
                      UsersFileOf(at, "users", 0600));
     },
     [](const fs::path&) {
         return std::string("kesto-web: --tls-cert " KESTO_WEB_FIXTURES
                            "/expired-cert.pem (localhost) has expired (valid 2000-01-01 00:00 "
                            "UTC to 2001-01-01 00:00 UTC): renew it");
     }},
    {"ACertificateNotYetValid",
     [](const fs::path& at) {
         return Files(KESTO_WEB_FIXTURES "/not-yet-valid-cert.pem", kServedKey,
                      UsersFileOf(at, "users", 0600));
     },
     [](const fs::path&) {
         return std::string("kesto-web: --tls-cert " KESTO_WEB_FIXTURES
                            "/not-yet-valid-cert.pem (localhost) is not valid yet (valid "
                            "2100-01-01 00:00 UTC to 2101-01-01 00:00 UTC): check this "
                            "machine's clock, or serve a certificate valid now");
     }},
};

class CarelessStart : public testing::TestWithParam<CarelessCase> {};

// Runs the program with one case's files and expects it to end by itself with status 2. The
// history's path names no file when the program starts and must still name none when it has ended.
TEST_P(CarelessStart, IsRefusedBeforeAnythingIsOpenedNamingTheFileAndWhatToDo) {
    const CarelessCase& c = GetParam();
    TempDir temp;
    const std::string history = (temp.path() / "none.sqlite").string();
    // Port 0 leaves the choice of a port to the system, so a program that did get as far as
    // listening would not clash with another.
    std::vector<std::string> arguments = {"--database", history, "--listen", "0.0.0.0:0"};
    // The files must be there before the program starts, so the case makes them here, not when the
    // list of cases is built.
    const std::vector<std::string> files = c.files(temp.path());
    arguments.insert(arguments.end(), files.begin(), files.end());
    CliProcess web(ProgramPath{KESTO_WEB_PROGRAM}, arguments, temp.path().string());
    EXPECT_EQ(web.Wait(30000), 2) << web.Err();
    const std::string error = web.Err();
    const std::string said = c.said(temp.path());
    // Compared with the start of the error only, so a case may leave out the advice at the end, as
    // AKeyItsGroupReads does.
    EXPECT_TRUE(error.starts_with(said)) << error << "\nnot\n" << said;
    // One newline in all: the line is ended, and no second message follows it.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_FALSE(fs::exists(history));
}

INSTANTIATE_TEST_SUITE_P(Files, CarelessStart, testing::ValuesIn(kCarelessCases),
                         [](const testing::TestParamInfo<CarelessCase>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the cases and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A certificate made now by the openssl command line, valid for `days`, of the tests' key.
std::string CertificateFor(int days, const fs::path& folder) {
    // The certificate is self-signed with the fixture's key, so it fits any copy of that key. Its
    // validity starts when openssl runs, which lets a test choose how many days are left.
    const std::string path = (folder / "cert.pem").string();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-key", QString::fromStdString(kServedKey), "-days",
                   QString::number(days), "-subj", "/CN=localhost", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-out", QString::fromStdString(path)});
    EXPECT_TRUE(openssl.waitForFinished(30000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    return path;
}

// Served as they come from systemd's LoadCredential=: root's (here the test's user's) file of
// mode 0400, with an access list entry for the service's user, which stat shows as 0440; and a
// certificate with 10 days left, served with a warning.
TEST(CarefulStart, ServesCredentialsAndWarnsOfACertificateNearItsEnd) {
    TempDir temp;
    const std::string key = CopyOf(kServedKey, temp.path(), "key.pem", 0400);
    const std::string users = UsersFileOf(temp.path(), "users", 0400);
    for (const std::string& file : {key, users}) {
        // On a file with an access list, the group bits that stat shows are the list's mask, not a
        // right of the file's group. The program must tell this 0440 from a plain mode with the
        // group's read bit, which it refuses in AKeyItsGroupReads.
        ASSERT_TRUE(SetAccessList(file, CredentialList(::geteuid())));
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // Makes sure that the list took effect: had the mode stayed 0400, the start below would
        // show nothing about access lists.
        ASSERT_EQ(status.st_mode & 0777, 0440u);
    }
    const std::string certificate = CertificateFor(10, temp.path());
    const std::string history = (temp.path() / "history.sqlite").string();
    {
        // Opening the store creates the history the server needs; the block ends the store's life
        // before the server starts.
        HistoryStore store;
        ASSERT_TRUE(store.Open(history));
    }
    CliProcess web(ProgramPath{KESTO_WEB_PROGRAM},
                   {"--database", history, "--listen", "127.0.0.1:0", "--tls-cert", certificate,
                    "--tls-key", key, "--users", users},
                   temp.path().string(), {"", true});
    // Waits for the line that tells of the start; the port is known only from it, as the system
    // chose it.
    const std::string started = web.ReadOutputLine();
    EXPECT_NE(started.find("serving the history"), std::string::npos) << web.Err();
    EXPECT_NE(web.Err().find("kesto-web: warning: --tls-cert " + certificate +
                             " (localhost) expires on "),
              std::string::npos)
        << web.Err();
    // The certificate was made for 10 days a moment ago, so slightly less than 10 days are left,
    // which counts as 9 whole days.
    EXPECT_NE(web.Err().find(", in 9 days: renew it before then"), std::string::npos) << web.Err();
    // The login form, the one page without a session, tells nothing of where things are.
    const std::size_t colon = started.rfind(':');
    ASSERT_NE(colon, std::string::npos) << started;
    const auto port = static_cast<quint16>(std::stoi(started.substr(colon + 1)));
    const HttpAnswer form = Ask(port, HttpRequest{"GET", "/login", {}, {}, true});
    EXPECT_EQ(form.status, 200);
    // The key, the users file, the certificate and the history all lie in this folder, so its path
    // alone covers them all.
    EXPECT_EQ(form.body.find(temp.path().string()), std::string::npos) << form.body;
    web.Signal(SIGTERM);
    web.Wait(30000);
}

// kesto-web user add|remove, on a terminal where a password is typed.
struct UserRun {
    int status;
    std::string said;
};

// Standard input is the terminal's slave side, while standard error stays a pipe and can be read
// after the end. The wait is for the program to end, not for the typed text to be read, so a
// command refused before it asks for a password gives its status and message too.
UserRun RunUser(const QStringList& arguments, const std::string& typed) {
    PseudoTerminal terminal;
    QProcess process;
    process.setStandardInputFile(QString::fromStdString(terminal.slavePath()));
    process.start(QStringLiteral(KESTO_WEB_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForStarted());
    terminal.send(typed);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardError().toStdString()};
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // 07777 keeps the setuid, setgid and sticky bits beside the permissions, so a stray one would
    // fail the comparison with 0600.
    return status.st_mode & 07777;
}

// Written 0600 whatever the umask, kept so when written again; a file others could read or
// change is left as it is, and said so.
TEST(CarefulUsers, AreWrittenForTheirOwnerAloneAndAWiderFileIsRefused) {
    TempDir temp;
    const std::string users = (temp.path() / "users").string();
    const QString path = QString::fromStdString(users);
    // With an umask of 0 nothing is taken off the mode a program asks for, so 0600 can only come
    // from kesto-web itself. The umask belongs to the whole process, so the old one is put back
    // for the tests after this.
    const mode_t umask = ::umask(0); // kesto-web inherits it
    UserRun run = RunUser({"user", "add", "alice", "--users", path}, "pass one\npass one\n");
    ASSERT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(ModeOf(users), 0600u);
    run = RunUser({"user", "add", "bob", "--users", path}, "pass two\npass two\n");
    ASSERT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(ModeOf(users), 0600u);
    ::umask(umask);

    // Others may read, the group may read and write, the group may read: each is refused on its
    // own.
    for (const mode_t wide : {0644u, 0660u, 0640u}) {
        ASSERT_EQ(::chmod(users.c_str(), wide), 0);
        const std::string before = BytesOf(users);
        // Both commands would change the file if they were let: carol is not in it and alice is.
        // Equal bytes afterwards therefore show a refusal, not a command with nothing to do.
        for (const QStringList& command :
             {QStringList{"user", "add", "carol", "--users", path},
              QStringList{"user", "remove", "alice", "--users", path}}) {
            run = RunUser(command, "pass three\npass three\n");
            EXPECT_EQ(run.status, 2) << run.said;
            // The three modes share the line only up to "can be "; what follows depends on who may
            // do what.
            EXPECT_TRUE(run.said.starts_with("kesto-web: --users " + users + " can be "))
                << run.said;
            EXPECT_NE(run.said.find("(chmod 600 " + users + "); nothing was changed"),
                      std::string::npos)
                << run.said;
            EXPECT_EQ(BytesOf(users), before);
            EXPECT_EQ(ModeOf(users), wide);
        }
    }
}

} // namespace
