#pragma once
#include <string>
#include <vector>

// A PostgreSQL server of its own for a test or benchmark program: a fresh cluster in a temp
// folder, listening only on a Unix socket there, trusting local connections, stopped and
// removed with the object. Run as root, its programs run as the postgres user. Throws
// std::runtime_error with the reason when the server cannot be set up (its programs missing).
class PostgresServer {
public:
    // `settings` are extra server settings, e.g. "fsync=off".
    explicit PostgresServer(const std::vector<std::string>& settings = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new empty database; its postgresql:// URI.
    std::string CreateDatabase(const std::string& name);
    // The URI of a database made before.
    std::string Uri(const std::string& database) const;

    // The server's log (what it logs depends on the settings, e.g. "log_statement=all").
    std::string LogPath() const { return m_folder + "/server.log"; }

    // Stops the server at once (as a crash would) and starts it again.
    void Stop();
    void Start();

private:
    std::vector<std::string> AsServerUser(const std::vector<std::string>& command) const;

    std::string m_bin;
    std::string m_folder;
    std::vector<std::string> m_settings;
    bool m_running = false;
};

// This program's server (fsync off: no test using it kills it mid-write), started on first use
// and stopped at the program's exit. Throws std::runtime_error when it cannot be set up.
PostgresServer& SharedPostgres();
