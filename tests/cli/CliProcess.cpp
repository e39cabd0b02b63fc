/*
 * Runs a program as a child process and lets a test watch it from outside. The constructor forks,
 * points the child's standard streams at files, a pipe or a terminal, and replaces it with the
 * program, while the test goes on at once. Wait() polls for the end and reaps the child; the
 * destructor kills one that was not waited for. Out() and Err() read the files afresh at each
 * call, so they show what has been written so far. The free functions look at traces left on disk:
 * lock files and the run journal.
 */
#include "CliProcess.h"

#include "support/ReadLine.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& folder,
                       const StandardOutput& output)
    : CliProcess(ProgramPath{KESTO_CLI_PROGRAM}, arguments, folder, output) {}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& folder,
                       const StandardInput& input)
    : CliProcess(ProgramPath{KESTO_CLI_PROGRAM}, arguments, folder, {}, {}, input) {}

CliProcess::CliProcess(const ProgramPath& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const StandardOutput& output,
                       const std::string& errorPath, const StandardInput& input)
    : m_outPath(output.path.empty() ? folder + "/cli.out" : output.path),
      m_errPath(errorPath.empty() ? folder + "/cli.err" : errorPath) {
    int pipe[2] = {-1, -1};
    // Close-on-exec drops both pipe ends in the program; the copy that dup2 puts on standard
    // output does not carry the flag and stays open.
    if (output.pipe && ::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    m_pid = ::fork();
    if (m_pid != 0) {
        // The parent gives up its write end, or reading would never meet the end of the output
        // after the child exits.
        if (output.pipe) {
            ::close(pipe[1]);
            m_pipe = pipe[0];
        }
        return;
    }
    // A job of its own, as a shell starts one: Ctrl+Z (SIGTSTP) stops it even where the test
    // runs in an orphaned process group, whose members the kernel does not stop.
    ::setpgid(0, 0);
    const int out =
        output.pipe ? pipe[1] : ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Truncated at each start: a second process with the same folder and default paths overwrites
    // what the first one left.
    const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::dup2(input.path.empty() ? ::open("/dev/null", O_RDONLY) : ::open(input.path.c_str(), O_RDWR),
           STDIN_FILENO);
    // The journal and the settings go to the test's folder, never to the user's.
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::vector<char*> argv;
    std::string path = program.path;
    argv.push_back(path.data());
    // execv wants writable char pointers, so they point into copies, which must outlive the call.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
}

CliProcess::~CliProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    CloseOutput();
}

std::string CliProcess::ReadOutputLine(int limitMs) {
    return ReadLine(m_pipe, limitMs);
}

void CliProcess::CloseOutput() {
    // The descriptor is forgotten once closed, so the destructor may call this again after a test
    // did.
    if (m_pipe >= 0)
        ::close(m_pipe);
    m_pipe = -1;
}

int CliProcess::Wait(int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Once reaped, the id may be given to another process; -1 keeps the destructor from killing
    // that one.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CliProcess::Signal(int signal) {
    ::kill(m_pid, signal);
}

std::string CliProcess::Out() const {
    return ReadText(m_outPath);
}

std::string CliProcess::Err() const {
    return ReadText(m_errPath);
}

bool WaitFor(const std::function<bool()>& done, int limitMs) {
    // Counts the sleeps, not the time done() takes: a limit of 120 checks at 0, 50 and 100, then
    // once more after the third sleep.
    for (int waited = 0; waited < limitMs; waited += 50) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool HasLockFile(const std::string& device) {
    namespace fs = std::filesystem;
    // The device must start with /dev/: /dev/pts/3 gives LCK..pts/3, and the flat form LCK..pts_3.
    const std::string name = "LCK.." + device.substr(std::string("/dev/").size());
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    for (const char* dir : {"/run/lock", "/var/lock", "/tmp"})
        for (const std::string& file : {name, flat})
            if (std::error_code error; fs::exists(fs::path(dir) / file, error))
                return true;
    return false;
}

std::string JournalOf(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().parent_path().filename() == "runs" && entry.path().extension() == ".csv") {
            const std::string text = ReadText(entry.path().string());
            // The key line goes: the rest is as the exports have it.
            const std::size_t end = text.find('\n');
            return text.rfind("run-key,", 0) == 0 && end != std::string::npos ? text.substr(end + 1)
                                                                              : text;
        }
    return {};
}
