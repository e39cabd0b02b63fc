#include "support/SimulatorProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string UniqueLink() {
    static std::atomic<int> next{0};
    return "/tmp/ttyKESTOTEST" + std::to_string(getpid()) + "_" + std::to_string(next++);
}

} // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options) : m_link(UniqueLink()) {
    std::vector<std::string> args = {KESTO_SIM_PROGRAM, "--link", m_link};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (m_pid < 0)
        throw std::runtime_error("cannot start the simulator");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    struct stat info {};
    while (lstat(m_link.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the simulator did not make its link");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

SimulatorProcess::~SimulatorProcess() {
    Stop();
}

int SimulatorProcess::Stop() {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    unlink(m_link.c_str()); // in case it could not remove it itself
    return status;
}
