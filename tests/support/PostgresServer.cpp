/*
 * Sets up a throwaway PostgreSQL server by running its own programs: the constructor finds them,
 * makes a temp folder, creates a cluster in it and starts it, and the destructor stops the server
 * and deletes the folder. Data, log and socket all lie in that folder, so servers do not collide
 * over ports or paths. A program that fails becomes a std::runtime_error carrying its output.
 */
#include "support/PostgresServer.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kServerUser = "postgres";
constexpr int kProgramTimeoutMs = 120000;

// The newest PostgreSQL's programs folder, e.g. /usr/lib/postgresql/15/bin (Debian keeps them
// off PATH).
std::string ServerPrograms() {
    std::vector<fs::path> found;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop rather than a filesystem
    // exception, and the message below is reached.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error))
        if (fs::exists(version.path() / "bin" / "initdb"))
            found.push_back(version.path() / "bin");
    if (found.empty())
        throw std::runtime_error("PostgreSQL's server programs (initdb, pg_ctl) are not in "
                                 "/usr/lib/postgresql/*/bin: install the postgresql package");
    // Versions compare as numbers, since as text "9" would sort after "15". The version is the
    // name of the folder above bin.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.back().string();
}

void RunProgram(const std::vector<std::string>& command) {
    QStringList arguments;
    for (std::size_t n = 1; n < command.size(); ++n)
        arguments << QString::fromStdString(command[n]);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(command[0]), arguments);
    const bool finished = process.waitForFinished(kProgramTimeoutMs);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(command[0] + " failed: " + process.readAll().toStdString() +
                                 process.errorString().toStdString());
}

} // namespace

PostgresServer::PostgresServer(const std::vector<std::string>& settings)
    : m_bin(ServerPrograms()), m_settings(settings) {
    // mkdtemp replaces the six X in place, so pattern then holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "kesto-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temp dir for PostgreSQL");
    m_folder = pattern;
    // initdb refuses to run as root, and mkdtemp's folder is open to its owner alone, so the
    // postgres user must own it.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kServerUser);
        if (!user || ::chown(m_folder.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot give the temp dir to the postgres user");
    }
    RunProgram(AsServerUser({m_bin + "/initdb", "--no-sync", "--auth=trust", "--username=postgres",
                             "--encoding=UTF8", "--locale=C.UTF-8", "-D", m_folder + "/data"}));
    Start();
}

PostgresServer::~PostgresServer() {
    try {
        Stop();
    } catch (const std::exception&) {
        // Removed below all the same.
    }
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::vector<std::string>
PostgresServer::AsServerUser(const std::vector<std::string>& command) const {
    // At a lower priority, the server too (it inherits it from pg_ctl): tests run beside it whose
    // simulator must answer within a few tenths of a second, as an instrument does.
    std::vector<std::string> asUser = {"nice", "-n", "10"};
    if (::geteuid() == 0)
        asUser.insert(asUser.end(), {"runuser", "-u", kServerUser, "--"});
    asUser.insert(asUser.end(), command.begin(), command.end());
    return asUser;
}

void PostgresServer::Start() {
    std::string options = "-c listen_addresses='' -c unix_socket_directories=" + m_folder;
    for (const std::string& setting : m_settings)
        options += " -c " + setting;
    RunProgram(AsServerUser({m_bin + "/pg_ctl", "start", "-w", "-s", "-D", m_folder + "/data", "-l",
                             m_folder + "/server.log", "-o", options}));
    m_running = true;
}

void PostgresServer::Stop() {
    if (!m_running)
        return;
    // Cleared first, so that a failed stop is not tried again by the destructor.
    m_running = false;
    // An immediate stop skips the shutdown checkpoint; the next Start recovers from the
    // write-ahead log.
    RunProgram(AsServerUser(
        {m_bin + "/pg_ctl", "stop", "-w", "-s", "-m", "immediate", "-D", m_folder + "/data"}));
}

std::string PostgresServer::CreateDatabase(const std::string& name) {
    // Runs as the current user, since trust authentication lets it connect as postgres.
    RunProgram({m_bin + "/createdb", "-h", m_folder, "-U", "postgres", name});
    return Uri(name);
}

std::string PostgresServer::Uri(const std::string& database) const {
    // The host parameter overrides localhost, and a value starting with a slash names the folder
    // of the Unix socket.
    return "postgresql://postgres@localhost/" + database + "?host=" + m_folder;
}

PostgresServer& SharedPostgres() {
    static std::unique_ptr<PostgresServer> server;
    static std::string failure;
    // A failed set-up is remembered, so later callers get the same reason at once rather than
    // another attempt.
    if (!server && failure.empty()) {
        try {
            server = std::make_unique<PostgresServer>(std::vector<std::string>{"fsync=off"});
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!server)
        throw std::runtime_error("no PostgreSQL server for the tests: " + failure);
    return *server;
}
