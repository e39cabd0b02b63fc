#pragma once
#include "support/SimulatorLog.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Where kesto-cli's standard output goes: a file of the test's folder (Out() reads it), another
// path (such as /dev/full), or a pipe that the test reads and may close.
struct StandardOutput {
    std::string path;
    bool pipe = false;
};

// Another program of this project to run in kesto-cli's place (kesto-web).
struct ProgramPath {
    std::string path;
};

// Where kesto-cli's standard input comes from: /dev/null, a script's input with no terminal to
// answer from, unless a path is given (a pseudo-terminal's, for an operator at a terminal).
struct StandardInput {
    std::string path;
};

// kesto-cli run as a process of its own, its standard output and error kept in files, its run
// journal in a folder of the test's.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& arguments, const std::string& folder,
               const StandardOutput& output = {});
    CliProcess(const std::vector<std::string>& arguments, const std::string& folder,
               const StandardInput& input);
    // Standard error goes to a file of the folder, or to `errorPath` (when the folder is on a
    // full disk, say).
    CliProcess(const ProgramPath& program, const std::vector<std::string>& arguments,
               const std::string& folder, const StandardOutput& output = {},
               const std::string& errorPath = {}, const StandardInput& input = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Waits for the process to end, at most `limitMs`; its exit status, or -1 when it did not
    // end by itself (it is killed then) or ended on a signal.
    int Wait(int limitMs);
    // The process's id while it runs; -1 once Wait() has seen it end.
    int pid() const { return m_pid; }
    void Signal(int signal);
    std::string Out() const;
    std::string Err() const;
    // With a pipe: the next line written there, without its end; empty when none comes within
    // the limit.
    std::string ReadOutputLine(int limitMs = 20000);
    // With a pipe: the reader goes away, as `head` does once it has its lines.
    void CloseOutput();

private:
    int m_pid = -1;
    int m_pipe = -1;
    std::string m_outPath, m_errPath;
};

// Whether a lock file names the device (Qt Serial Port's, under /run/lock and the like).
bool HasLockFile(const std::string& device);
// The only run journal the program wrote under the folder, after its key line: the header and
// the rows; empty when there is none.
std::string JournalOf(const std::string& folder);

// Polls `done` every 50 ms until it holds or `limitMs` passes; whether it held.
bool WaitFor(const std::function<bool()>& done, int limitMs);
