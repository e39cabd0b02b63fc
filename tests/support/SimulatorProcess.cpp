/*
 * Runs the simulator as a child process and returns from the constructor only once its line is
 * there to open. The wait and the front panel writes go by m_link, whether it names a link or a
 * device. m_pid is positive while there is a child to signal or reap; Stop sets it to -1, so the
 * destructor may follow an explicit Stop.
 */
#include "support/SimulatorProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// lstat looks at the link itself, so one whose target is missing counts too.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string UniqueLink() {
    // The process id keeps test programs running side by side apart, the counter the links within
    // one.
    static std::atomic<int> next{0};
    return "/tmp/ttyKESTOTEST" + std::to_string(getpid()) + "_" + std::to_string(next++);
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options, const std::string& link)
    : m_link(link.empty() ? UniqueLink() : link) {
    const auto device = std::find(options.begin(), options.end(), "--device");
    const bool onDevice = device != options.end() && device + 1 != options.end();
    if (onDevice)
        m_link = *(device + 1);
    std::vector<std::string> args = {KESTO_SIM_PROGRAM};
    if (!onDevice)
        args.insert(args.end(), {"--link", m_link});
    args.insert(args.end(), options.begin(), options.end());
    // Points into the strings of args, which must not change from here on; execv needs the closing
    // null.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if execv fails; _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    if (m_pid < 0)
        throw std::runtime_error("cannot start the simulator");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(onDevice ? HoldsDevice() : Exists(m_link))) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the simulator did not take its line");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SimulatorProcess::HoldsDevice() const {
    std::error_code error;
    // The links in /proc name the real device, so m_link is resolved before comparing.
    const std::filesystem::path device = std::filesystem::canonical(m_link, error);
    const std::string fds = "/proc/" + std::to_string(m_pid) + "/fd";
    for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end;
         entry.increment(error))
        if (std::filesystem::read_symlink(entry->path(), error) == device)
            return true;
    return false;
}

bool SimulatorProcess::StartTestAtFrontPanel() const {
    return EnterAtFrontPanel(":MTIMER 0\r\n:START\r\n");
}

bool SimulatorProcess::EnterAtFrontPanel(const std::string& commands) const {
    const int line = ::open(m_link.c_str(), O_RDWR | O_NOCTTY);
    if (line < 0)
        return false;
    const bool written =
        ::write(line, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
    ::close(line);
    return written;
}

SimulatorProcess::~SimulatorProcess() {
    Stop();
}

void SimulatorProcess::Signal(int signal) const {
    // kill takes -1 as every process it may signal, so an ended simulator must not get that far.
    if (m_pid > 0)
        kill(m_pid, signal);
}

int SimulatorProcess::Stop() {
    if (m_pid <= 0)
        return -1;
    // A frozen simulator (SIGSTOP) ends only once it goes on. SIGCONT goes first: sent after
    // SIGTERM it could meet the leak checker of a sanitizer build stopping the process at its
    // exit, and discard that stop, which leaves the checker waiting for ever.
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Once reaped, the id may go to another process, so it is forgotten.
    m_pid = -1;
    unlink(m_link.c_str()); // in case it could not remove it itself
    // The raw waitpid status, to be read with WIFEXITED and the like.
    return status;
}
