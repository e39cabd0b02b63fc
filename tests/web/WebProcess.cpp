/*
 * Starts the web program as a child process and reads the first line it prints to learn which port
 * it serves on. The shorter constructor hands on to the longer one with the built program's path,
 * so both take the same route.
 */
#include "WebProcess.h"

namespace {

std::vector<std::string> WebArguments(const std::string& location,
                                      const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--database", location, "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

} // namespace

WebProcess::WebProcess(const std::string& location, const std::string& folder,
                       const std::vector<std::string>& options)
    : WebProcess(location, folder, options, KESTO_WEB_PROGRAM) {}

WebProcess::WebProcess(const std::string& location, const std::string& folder,
                       const std::vector<std::string>& options, const std::string& program)
    : m_process(ProgramPath{program}, WebArguments(location, options), folder, {"", true}) {
    m_started = m_process.ReadOutputLine();
    // "... on http://127.0.0.1:PORT/" or https://ADDRESS:PORT/ (the history before it may
    // be a postgresql:// URI)
    const std::size_t scheme = m_started.rfind("://");
    const std::size_t colon =
        scheme == std::string::npos ? std::string::npos : m_started.find(':', scheme + 3);
    // Without a colon the port stays 0, which the tests take to mean that the program did not
    // start.
    if (colon != std::string::npos)
        m_port = static_cast<quint16>(std::stoi(m_started.substr(colon + 1)));
}
