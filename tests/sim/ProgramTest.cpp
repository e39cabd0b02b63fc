// The real kesto-sim program on a pseudo-terminal, as the window program meets it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Guards against a hung simulator; never a measure of speed.
constexpr std::chrono::milliseconds kPatience{2000};

// The process id keeps parallel runs apart, the test name keeps tests apart, and the counter keeps
// apart several paths made within one test. A second call in process 4711 ends in "-2" whatever
// the first was for. Call it only from a running test, as the test name is taken from the current
// test's info.
std::string UniqueLinkPath() {
    static int counter = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "/tmp/ttyKESTO-test-" + std::to_string(getpid()) + "-" + test->name() + "-" +
           std::to_string(++counter);
}

// lstat looks at the link itself and does not follow it, so a link left behind with its terminal
// gone still counts as existing. The checks that the simulator removed its link depend on this.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Reads from fd until `done` says the bytes are complete or patience runs out.
template <typename Done> std::string ReadUntil(int fd, Done done) {
    std::string bytes;
    const auto deadline = Clock::now() + kPatience;
    // The condition is tested before each wait, so complete bytes are returned at once. On a
    // timeout, an end of file or an error the caller gets whatever had come, and the comparison in
    // the test then shows it.
    while (!done(bytes)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Only the time left until the one deadline is waited for, so bytes that trickle in cannot
        // stretch the whole read beyond kPatience.
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Returns all that was read, not just the first line: bytes behind the newline that came in the
// same read stay in the result, so an unexpected second reply makes an exact comparison fail.
std::string ReadLine(int fd) {
    return ReadUntil(fd, [](const std::string& s) { return s.find('\n') != std::string::npos; });
}

// kesto-sim started with the given options; killed at the end of the test if still running.
class SimProcess {
public:
    // The options are taken by value because argv points into their characters, which must be
    // writable and live until execv.
    explicit SimProcess(std::vector<std::string> options) {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Once stdout is a copy of the pipe's write end, both original descriptors are closed,
            // so the program's stdout is the only write end it holds.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(KESTO_SIM_PROGRAM)};
            for (std::string& option : options)
                argv.push_back(option.data());
            argv.push_back(nullptr);
            execv(KESTO_SIM_PROGRAM, argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the test process; the status 127 matches none of the statuses the tests
            // expect.
            _exit(127);
        }
        // The parent must give up its own write end: while it is open, reading the pipe never
        // meets an end of file, and AllOutput would wait out its full patience.
        close(out[1]);
        m_stdout = out[0];
    }
    // A child already collected by WaitForExit is left alone, since its process id may by then
    // belong to another process. Otherwise SIGKILL cannot be ignored, and the waitpid after it
    // leaves no zombie behind.
    ~SimProcess() {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }

    std::string FirstLine() { return ReadLine(m_stdout); }
    // The condition is never true, so the read goes on until the program closes its stdout,
    // normally by ending, or until patience runs out.
    std::string AllOutput() {
        return ReadUntil(m_stdout, [](const std::string&) { return false; });
    }
    void Signal(int signal) { kill(m_pid, signal); }

    // The exit status, or -1 when the program did not end (or ended by a signal).
    int WaitForExit() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        while (Clock::now() < deadline) {
            // WNOHANG makes waitpid return 0 while the program runs, so the loop can keep its
            // deadline. When that passes, m_exited stays false and the destructor kills the
            // program.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    bool m_exited = false;
};

// The port as the window program opens it; the simulator's raw mode is left as it is, so a
// wrong mode would show in the bytes.
class Port {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of any simulator started later.
    explicit Port(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~Port() {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    // Reads whatever comes next on the line, so no earlier reply may be left unread. The text for
    // a failed write equals no reply and so shows up in the comparison.
    std::string Ask(const std::string& command) {
        if (write(m_fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            return "(write failed)";
        return ReadLine(m_fd);
    }
    void Send(const std::string& command) {
        EXPECT_EQ(write(m_fd, command.data(), command.size()),
                  static_cast<ssize_t>(command.size()));
    }

private:
    int m_fd;
};

const std::string kIdentity = "TELKOR,ST5520,000123,1.00\r\n";

TEST(Program, AnswersOnItsLinkAndEndsCleanlyOnSigterm) {
    const std::string link = UniqueLinkPath();
    SimProcess sim({"--link", link});
    // The first line of output is the sign that the simulator is ready; the other tests also wait
    // for it before they open the link.
    const std::string listening = sim.FirstLine();
    EXPECT_NE(listening.find(link), std::string::npos) << listening;
    {
        Port port(link);
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(port.Ask("*IDN?\r\n"), kIdentity);
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
    EXPECT_FALSE(Exists(link));
}

TEST(Program, KeepsServingWhenThePortIsClosedAndOpenedAgain) {
    const std::string link = UniqueLinkPath();
    SimProcess sim({"--link", link});
    sim.FirstLine();
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        // Each pass closes the port at the end of its scope, so the simulator meets two reopenings
        // and has to answer after each.
        Port port(link);
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(port.Ask(":VOLT?\r\n"), "500\r\n");
    }
    sim.Signal(SIGINT);
    EXPECT_EQ(sim.WaitForExit(), 0);
    EXPECT_FALSE(Exists(link));
}

TEST(Program, LogsEveryReceivedLineWithATimeStamp) {
    const std::string link = UniqueLinkPath();
    const std::string logPath = link + ".log";
    SimProcess sim({"--link", link, "--log", logPath});
    sim.FirstLine();
    {
        Port port(link);
        ASSERT_TRUE(port.IsOpen());
        // The bare line end gets no reply but is logged as an empty line. With the header on, the
        // next reply carries ":VOLT " before its value.
        port.Send("\r\n:HEADER ON\r\n");
        EXPECT_EQ(port.Ask(":VOLT?\r\n"), ":VOLT 500\r\n");
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
    std::ifstream log(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"", ":HEADER ON", ":VOLT?"}));
    std::remove(logPath.c_str());
}

// The test's phases go to a file of their own, stamped as the log is; the log keeps only the
// lines received.
TEST(Program, WritesTheTestsPhasesToItsEventsFile) {
    const std::string link = UniqueLinkPath();
    const std::string logPath = link + ".log";
    const std::string eventsPath = link + ".events";
    // A test of 1 s and its discharge, ten times as fast.
    SimProcess sim({"--link", link, "--log", logPath, "--events", eventsPath, "--speed", "10"});
    sim.FirstLine();
    // Reads the file from its start on each call, as the simulator is still adding to it. A line
    // without a tab is kept whole as the stamp, with a marker for the phase.
    const auto entries = [&] {
        std::vector<std::pair<std::string, std::string>> stamped;
        std::ifstream file(eventsPath);
        for (std::string line; std::getline(file, line);) {
            const std::size_t tab = line.find('\t');
            stamped.emplace_back(line.substr(0, tab), tab == std::string::npos
                                                          ? std::string("(no tab)")
                                                          : line.substr(tab + 1));
        }
        return stamped;
    };
    {
        Port port(link);
        ASSERT_TRUE(port.IsOpen());
        // With no delay set, three phases are due. At ten times the speed the 1 s test lasts about
        // 0.1 s, so all three fit well within kPatience.
        port.Send(":MTIMER 1\r\n:DTIMER 0\r\n:START\r\n");
        // Written when the simulator's own time comes, with no line received meanwhile.
        const auto deadline = Clock::now() + kPatience;
        while (entries().size() < 3 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
    const auto told = entries();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].second, "test");
    EXPECT_EQ(told[1].second, "discharge");
    EXPECT_EQ(told[2].second, "stopped");
    for (const auto& [stamp, phase] : told) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
        EXPECT_EQ(std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour,
                              &minute, &second, &millis),
                  7)
            << stamp;
        // sscanf also accepts numbers without leading zeros, so the length is checked too: 10 for
        // the date, 1 for the space and 12 for the time with milliseconds make 23. At this fixed
        // width, comparing stamps as text compares them in time.
        EXPECT_EQ(stamp.size(), 23u) << stamp;
    }
    // The stamps follow the phases' order (the same day, as the test is short).
    EXPECT_LE(told[0].first, told[1].first);
    EXPECT_LE(told[1].first, told[2].first);
    std::ifstream log(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{":MTIMER 1", ":DTIMER 0", ":START"}));
    std::remove(logPath.c_str());
    std::remove(eventsPath.c_str());
}

TEST(Program, HangUpClosesTheLineAndExitsWithStatus3) {
    const std::string link = UniqueLinkPath();
    SimProcess sim({"--link", link, "--hangup-after", "0.2"});
    sim.FirstLine();
    Port port(link);
    ASSERT_TRUE(port.IsOpen());
    port.Send(":START\r\n");
    // No signal is sent: the simulator has to end by itself, and status 3 tells a hang-up from the
    // 0 of an ordinary end.
    EXPECT_EQ(sim.WaitForExit(), 3);
    EXPECT_FALSE(Exists(link));
}

TEST(Program, ALineBackAfterItsHangUpFindsTheTestStillRunning) {
    const std::string link = UniqueLinkPath();
    SimProcess sim({"--link", link, "--hangup-after", "0.2", "--back-after", "0.3"});
    sim.FirstLine();
    {
        Port port(link);
        ASSERT_TRUE(port.IsOpen());
        port.Send(":START\r\n");
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Exists(link) && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(Exists(link)) << "the line went";
    }
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Exists(link) && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The first port was closed with its scope and its line is gone, so the link has to be opened
    // afresh.
    Port again(link);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.Ask(":STATE?\r\n"), "1\r\n") << "the test went on while the line was away";
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
    EXPECT_FALSE(Exists(link));
}

TEST(Program, HelpAndWrongOptions) {
    {
        SimProcess sim({"--help"});
        // Read up to the end of file before waiting for the exit, so that a long help text cannot
        // fill the pipe and block the program.
        const std::string help = sim.AllOutput();
        EXPECT_NE(help.find("--hangup-after "), std::string::npos);
        EXPECT_NE(help.find("--hangup-after-results"), std::string::npos);
        EXPECT_NE(help.find("--events FILE"), std::string::npos);
        EXPECT_EQ(sim.WaitForExit(), 0);
    }
    // Each entry is one whole command line. Some options in it are wrong only through their
    // company or the lack of it, such as "--device" together with "--link".
    const std::vector<std::vector<std::string>> wrong = {
        {"--bogus"},
        {"--baud", "1234"},
        {"--speed", "0"},
        {"--slow", "-1"},
        {"--hangup-after-results", "0"},
        {"--back-after", "1"}, // without a hang-up to come back from
        {"--hangup-after", "1", "--back-after", "-1"},
        {"--step-clock", "0"},
        {"--step-clock", "abc"},
        {"--resistance-by-voltage", "500"},
        {"--resistance-by-voltage", "500=2E9,500=1E9"},
        {"--resistance-by-voltage", "2500=2E9"},
        {"--resistance-by-voltage", "500=0"},
        {"--resistance-by-voltage", "500=2E9,"},
        {"--resistance-by-test", "0=2E9"},
        {"--resistance-by-test", "1.5=2E9"},
        {"--resistance-by-test", "1=2E9,1=3E9"},
        {"--breakdown-after", "0"},
        {"--breakdown-after", "soon"},
        {"--stop-key-after", "0"},
        {"--stop-key-after", "soon"},
        {"--output-share", "0"},
        {"--output-share", "1.5"},
        {"--slow-in-tests"}, // without a delay to hold replies back by
        {"--link"},
        {"--events"},
        {"--events", ""},
        {"--model", "A,B"},
        {"--device", "/dev/null", "--link", "/tmp/x"},
    };
    for (const auto& options : wrong) {
        SCOPED_TRACE(options.front());
        SimProcess sim(options);
        // A simulator that accepted the options would keep running, so WaitForExit would give -1
        // after its patience and the destructor would end the program.
        EXPECT_EQ(sim.WaitForExit(), 2);
    }
}

TEST(Program, RefusesToReplaceAFileThatIsNoLink) {
    const std::string path = UniqueLinkPath();
    // The unnamed stream is destroyed at the end of this statement, so the text is written and the
    // file closed before the simulator starts.
    std::ofstream(path) << "keep me";
    SimProcess sim({"--link", path});
    // Status 1, not the 2 of wrong options: the command line is valid, but its path is taken by an
    // ordinary file.
    EXPECT_EQ(sim.WaitForExit(), 1);
    std::ifstream kept(path);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    std::remove(path.c_str());
}

} // namespace
