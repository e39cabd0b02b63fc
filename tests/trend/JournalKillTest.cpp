// The journal after kill -9 of a program mid-run: a real process running the real controller
// against the simulator on a pseudo-terminal, killed without warning. Every record it showed is
// in the journal, as a complete row; at most the last line is cut short, and then recognisably.
// The journal is held by its writer until the kill, and free after it.
#include "engine/JournalLock.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecordsBeforeKill = 25;

std::vector<std::string> Lines(const std::string& text, std::string* partial = nullptr) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    if (partial)
        *partial = text.substr(start);
    return lines;
}

// "    7,210703,09:05:14,2.308E+09\r" -> record 7, value 2.308E+09
std::pair<std::string, std::string> RecordAndValue(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t comma = line.find(',');
    std::string number = line.substr(0, comma);
    number.erase(0, number.find_first_not_of(' '));
    return {number, line.substr(line.rfind(',') + 1)};
}

TEST(JournalAfterKill, HoldsEveryRecordShownBeforeTheKill) {
    TempDir home;
    SimulatorProcess simulator;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        ::execl(KESTO_JOURNAL_DRIVER, KESTO_JOURNAL_DRIVER, simulator.Link().c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);

    // What the program showed, read until enough records are in or patience runs out.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto records = [&] { return static_cast<int>(Lines(shown).size()) - 1; };
    while (records() < kRecordsBeforeKill && std::chrono::steady_clock::now() < deadline) {
        pollfd wanted{out[0], POLLIN, 0};
        if (::poll(&wanted, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        shown.append(chunk, static_cast<std::size_t>(got));
    }
    // Held by its writer while it runs, so that no other program imports it; free the moment
    // the kernel ends the writer.
    const std::vector<std::string> before = Lines(shown);
    const std::string held =
        !before.empty() && before.front().rfind("journal ", 0) == 0 ? before.front().substr(8) : "";
    EXPECT_TRUE(HoldJournal(held, JournalHold::Importer).busy) << held;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(HoldJournal(held, JournalHold::Importer).lock) << held;

    std::string partialShown;
    const std::vector<std::string> lines = Lines(shown, &partialShown);
    ASSERT_GE(records(), kRecordsBeforeKill) << shown;
    ASSERT_EQ(lines.front().rfind("journal ", 0), 0u);
    const std::string path = lines.front().substr(8);
    ASSERT_EQ(path.rfind(home.path().string(), 0), 0u) << path;

    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string partial;
    std::vector<std::string> rows = Lines(bytes.str(), &partial);
    ASSERT_GE(rows.size(), 2u);
    // The run's key first, then the rows as an export has them.
    EXPECT_EQ(rows.front().rfind("run-key,", 0), 0u) << rows.front();
    rows.erase(rows.begin());
    EXPECT_EQ(rows.front(), "record,time,elapsed_s,ohms,value,volts,flags,run");
    // Complete rows: eight fields, the last the run.
    for (std::size_t n = 1; n < rows.size(); ++n)
        EXPECT_EQ(std::count(rows[n].begin(), rows[n].end(), ','), 7) << rows[n];

    for (std::size_t n = 1; n < lines.size(); ++n) {
        const auto [number, value] = RecordAndValue(lines[n]);
        const std::string start = number + ",";
        const auto row = std::find_if(rows.begin() + 1, rows.end(), [&](const std::string& r) {
            return r.rfind(start, 0) == 0 && r.find("," + value + ",") != std::string::npos;
        });
        EXPECT_NE(row, rows.end()) << "record " << number << " " << value << " not in the journal";
    }
    // A row cut short, if any, has no line end and is not among the rows.
    EXPECT_EQ(partial.find('\n'), std::string::npos);
}

} // namespace
