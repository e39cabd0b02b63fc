#pragma once
#include "CliProcess.h"

#include <QtGlobal>
#include <string>
#include <vector>

// kesto-web over a history, on a free port of 127.0.0.1 (or where `options` say, with the
// options given: --users, --tls-cert and --tls-key), or a copy of it at `program` (which runs
// the kesto-report beside it).
class WebProcess {
public:
    WebProcess(const std::string& location, const std::string& folder,
               const std::vector<std::string>& options = {});
    WebProcess(const std::string& location, const std::string& folder,
               const std::vector<std::string>& options, const std::string& program);
    quint16 port() const { return m_port; }
    int pid() const { return m_process.pid(); }
    // The line it said it serves on; empty when it did not start.
    const std::string& started() const { return m_started; }

private:
    CliProcess m_process;
    std::string m_started;
    quint16 m_port = 0;
};
