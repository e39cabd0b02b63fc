#pragma once
#include <functional>
#include <string>
#include <vector>

// kesto-cli run as a process of its own, its standard output and error kept in files, its run
// journal in a folder of the test's.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& arguments, const std::string& folder);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Waits for the process to end, at most `limitMs`; its exit status, or -1 when it did not
    // end by itself (it is killed then) or ended on a signal.
    int Wait(int limitMs);
    void Signal(int signal);
    std::string Out() const;
    std::string Err() const;

private:
    int m_pid = -1;
    std::string m_outPath, m_errPath;
};

// The whole text of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);
// Lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& text);
// The lines the simulator received (its --log), in order, without their time stamps.
std::vector<std::string> ReceivedLines(const std::string& log);
// Polls `done` every 50 ms until it holds or `limitMs` passes; whether it held.
bool WaitFor(const std::function<bool()>& done, int limitMs);
