// The program ended by a signal, as at logout or by kill: the line must be free afterwards.
#include "serial/SAPICOM.h"
#include "support/ReadLine.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// kesto_session run as a process of its own, its output read line by line; its standard error
// goes to `errorPath` when one is given.
class Session {
public:
    explicit Session(const std::string& port, const char* then = nullptr,
                     const std::string& errorPath = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            if (!errorPath.empty())
                ::dup2(::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                       STDERR_FILENO);
            ::execl(KESTO_SESSION_PROGRAM, KESTO_SESSION_PROGRAM, port.c_str(), then, nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~Session() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }

    // The next line it prints; empty when none comes within the limit.
    std::string NextLine(int limitMs = 20000) { return ReadLine(m_out, limitMs); }

    int pid() const { return m_pid; }

    // Sends the signal and waits for the end; the wait status.
    int End(int signal) {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    int m_pid = -1;
    int m_out = -1;
};

// Lock files that name the device behind the link (Qt Serial Port's, under /run/lock).
std::vector<fs::path> LockFilesOf(const std::string& link) {
    const std::string device = fs::canonical(link).string(); // /dev/pts/N
    const std::string name = "LCK.." + device.substr(std::string("/dev/").size());
    std::string flat = name;
    for (char& c : flat)
        if (c == '/')
            c = '_';
    std::vector<fs::path> found;
    for (const char* dir : {"/run/lock", "/var/lock", "/tmp"})
        for (const std::string& file : {name, flat})
            if (std::error_code error; fs::exists(fs::path(dir) / file, error))
                found.push_back(fs::path(dir) / file);
    return found;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalEndTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEndTest, LineIsFreeForTheNextProgram) {
    SimulatorProcess instrument;
    Session first(instrument.Link());
    ASSERT_EQ(first.NextLine(), "open");
    ASSERT_FALSE(LockFilesOf(instrument.Link()).empty()) << "the open line has no lock file";
    // Taken: another program cannot have it meanwhile.
    {
        Session intruder(instrument.Link());
        EXPECT_EQ(intruder.NextLine(), "串口不存在或者被占用");
    }

    const int status = first.End(GetParam().signal);
    if (GetParam().signal == SIGKILL) {
        // Nothing of the program ran: its lock file stays, naming a process that is gone.
        EXPECT_TRUE(WIFSIGNALED(status));
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the program";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(LockFilesOf(instrument.Link()).empty());
    }

    Session second(instrument.Link());
    EXPECT_EQ(second.NextLine(), "open");
    EXPECT_EQ(second.End(SIGTERM), 0);
}

// Ended by a signal during a run, nobody is left to see it: the window stops the test and gives
// the instrument up to 2 s to report the stop state before it gives the line back.
class SignalDuringRunTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringRunTest, StopsTheTestBeforeGivingTheLineBack) {
    const fs::path log = fs::temp_directory_path() / ("kesto-signal-" + std::to_string(::getpid()) +
                                                      "-" + GetParam().name + ".log");
    {
        SimulatorProcess instrument({"--log", log.string()});
        Session session(instrument.Link(), "run");
        ASSERT_EQ(session.NextLine(), "open");
        ASSERT_EQ(session.NextLine(), "testing");
        const int status = session.End(GetParam().signal);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the program";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(LockFilesOf(instrument.Link()).empty());
    }
    std::ifstream file(log);
    std::vector<std::string> received;
    for (std::string line; std::getline(file, line);)
        received.push_back(line.substr(line.find('\t') + 1));
    fs::remove(log);
    const auto at = [&](const std::string& text) {
        return std::find(received.begin(), received.end(), text) - received.begin();
    };
    ASSERT_LT(at(":START"), static_cast<std::ptrdiff_t>(received.size()));
    EXPECT_GT(at(":STOP"), at(":START"));
    EXPECT_LT(at(":STOP"), static_cast<std::ptrdiff_t>(received.size()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringRunTest,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP},
                                           SignalCase{"Quit", SIGQUIT},
                                           SignalCase{"FileSizeLimit", SIGXFSZ}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z in the terminal the window was started from, during a run: refused with why on
// standard error, the window goes on (it still ends in order on SIGTERM, the test stopped).
TEST(SuspensionDuringRunTest, IsRefusedAndTheWindowGoesOn) {
    const fs::path dir =
        fs::temp_directory_path() / ("kesto-suspend-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "received.log";
    const fs::path err = dir / "session.err";
    {
        SimulatorProcess instrument({"--log", log.string()});
        Session session(instrument.Link(), "run", err.string());
        ASSERT_EQ(session.NextLine(), "open");
        ASSERT_EQ(session.NextLine(), "testing");
        ::kill(session.pid(), SIGTSTP);
        const auto said = [&] {
            std::ifstream file(err);
            const std::string text((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
            return text.find("Kesto: not suspended: a test may be running") != std::string::npos;
        };
        for (int wait = 0; wait < 400 && !said(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(said());
        const int status = session.End(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the program";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::ifstream file(log);
    std::vector<std::string> received;
    for (std::string line; std::getline(file, line);)
        received.push_back(line.substr(line.find('\t') + 1));
    fs::remove_all(dir);
    const auto start = std::find(received.begin(), received.end(), ":START");
    ASSERT_NE(start, received.end());
    EXPECT_NE(std::find(start, received.end(), ":STOP"), received.end());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP},
                                           SignalCase{"KilledLeavingAStaleLock", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
