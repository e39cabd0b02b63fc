// Every way kesto-cli ends once a run has started stops the test on the instrument first: the
// simulator's log shows the stop command after the start command, and the instrument reports
// that it is not testing afterwards.
#include "CliProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether the instrument says it is testing, as `identify` reports it: "yes", "no", or what
// went wrong.
std::string Testing(const std::string& port, const std::string& folder) {
    CliProcess identify({"identify", "--port", port}, folder);
    if (const int exit = identify.Wait(20000); exit != 0)
        return "identify exited " + std::to_string(exit) + ": " + identify.Err();
    for (const std::string& line : Lines(identify.Out()))
        if (line.starts_with("testing="))
            return line.substr(std::string("testing=").size());
    return "no testing line in: " + identify.Out();
}

// The records taken: each result asked for is one row of the journal, a reading or a gap.
void ExpectEveryRecordInTheJournal(const std::vector<std::string>& received,
                                   const std::string& folder) {
    const long asked = CountOf(received, ":RRESULT?");
    EXPECT_GE(asked, 1);
    EXPECT_EQ(static_cast<long>(Lines(JournalOf(folder)).size()), asked + 1)
        << "a header and one row per result asked";
}

// Stands for a record file in the test's folder.
constexpr char kRecordFile[] = "records.csv";

struct Ending {
    const char* name;
    std::vector<std::string> simulatorOptions;
    std::vector<std::string> runOptions;
    StandardOutput output;
    // Ends the program once it has written a few records; nothing for an ending of its own.
    std::function<void(CliProcess&, const std::string& folder)> end;
    int exit;
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

// Waits until the journal holds `records` rows.
bool JournalHolds(const std::string& folder, std::size_t records) {
    return WaitFor([&] { return Lines(JournalOf(folder)).size() > records; }, 30000);
}

std::function<void(CliProcess&, const std::string&)> SignalAfterRecords(int signal) {
    return [signal](CliProcess& cli, const std::string& folder) {
        ASSERT_TRUE(JournalHolds(folder, 3)) << cli.Err();
        cli.Signal(signal);
    };
}

class EndingsEndToEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(EndingsEndToEnd, StopTheTestFirstAndKeepEveryRecord) {
    const Ending& ending = GetParam();
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string log = (dir.path() / "received.log").string();
    std::vector<std::string> simulatorOptions = {"--log", log};
    simulatorOptions.insert(simulatorOptions.end(), ending.simulatorOptions.begin(),
                            ending.simulatorOptions.end());
    SimulatorProcess instrument(simulatorOptions);
    // Measure time 0: the instrument would test until someone stopped it.
    std::vector<std::string> arguments = {"run", "--port", instrument.Link(), "--set",
                                          "measure-time=0"};
    for (const std::string& option : ending.runOptions)
        arguments.push_back(option == kRecordFile ? folder + "/" + option : option);
    CliProcess cli(arguments, folder, ending.output);
    if (ending.end) {
        ending.end(cli, folder);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(cli.Wait(60000), ending.exit) << cli.Err();

    const std::vector<std::string> received = ReceivedLines(log);
    const std::ptrdiff_t start = IndexOf(received, ":START");
    ASSERT_GE(start, 0) << cli.Err();
    EXPECT_GT(IndexOf(received, ":STOP"), start) << cli.Err();
    // The device the link leads to now: a line that went and came back is another terminal,
    // and the number of the one before may be another test's by now.
    EXPECT_FALSE(HasLockFile(fs::canonical(instrument.Link()).string()));
    ExpectEveryRecordInTheJournal(received, folder);
    EXPECT_EQ(Testing(instrument.Link(), folder), "no");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingsEndToEnd,
    ::testing::Values(
        // `kesto-cli run | head -4`: the header and three records, then the reader is gone.
        Ending{"PipeClosedAfterTheThirdRecord",
               {},
               {},
               {.path = {}, .pipe = true},
               [](CliProcess& cli, const std::string&) {
                   for (int line = 0; line < 4; ++line)
                       ASSERT_FALSE(cli.ReadOutputLine().empty()) << cli.Err();
                   cli.CloseOutput();
               },
               141},
        Ending{"HangUp", {}, {"--out", kRecordFile}, {}, SignalAfterRecords(SIGHUP), 129},
        Ending{"Interrupt", {}, {"--out", kRecordFile}, {}, SignalAfterRecords(SIGINT), 130},
        Ending{"Terminate", {}, {"--out", kRecordFile}, {}, SignalAfterRecords(SIGTERM), 143},
        // JSON lines have no header: the first record is the first write that fails.
        Ending{"OutFileOnAFullDisk", {}, {"--out", "/dev/full", "--format", "jsonl"}, {}, {}, 6},
        Ending{"StandardOutputOnAFullDisk",
               {},
               {"--format", "jsonl"},
               {.path = "/dev/full", .pipe = false},
               {},
               6},
        // The line goes after the third result and is back a second later, the test going on.
        Ending{"PortGoneMidRun",
               {"--hangup-after-results", "3", "--back-after", "1"},
               {"--out", kRecordFile},
               {},
               {},
               5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliStopEndToEnd, StopEndsATestThatAKilledProgramLeftGoing) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string log = (dir.path() / "received.log").string();
    SimulatorProcess instrument({"--log", log});
    {
        CliProcess killed({"run", "--port", instrument.Link(), "--set", "measure-time=0", "--out",
                           folder + "/" + kRecordFile},
                          folder);
        ASSERT_TRUE(JournalHolds(folder, 2)) << killed.Err();
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Wait(5000), -1);
    }
    EXPECT_EQ(CountOf(ReceivedLines(log), ":STOP"), 0);
    // Nothing of the killed program ran on its way out: the lock it left names a dead process,
    // which the next program takes over.
    EXPECT_EQ(Testing(instrument.Link(), folder), "yes");

    CliProcess stop({"stop", "--port", instrument.Link()}, folder);
    EXPECT_EQ(stop.Wait(20000), 0) << stop.Err();
    EXPECT_NE(stop.Out().find("reports the stop state"), std::string::npos) << stop.Out();
    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    // Only the identity is asked before the stop: no read-back delays it.
    EXPECT_EQ(received[static_cast<std::size_t>(IndexOf(received, ":STOP")) - 1], "*IDN?");
    EXPECT_EQ(Testing(instrument.Link(), folder), "no");
}

// The line comes back after the instrument was switched off and on again (a new simulator on
// the same link), now so slow to answer that it is taken for silent: the run cannot be taken up,
// and the stop goes to it all the same.
TEST(CliReconnectEndToEnd, ALineBackButSilentStillGetsTheStopCommand) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string link = UniqueLink();
    const std::string log = (dir.path() / "again.log").string();
    std::optional<SimulatorProcess> first;
    first.emplace(std::vector<std::string>{"--hangup-after-results", "3"}, link);
    CliProcess cli(
        {"run", "--port", link, "--reconnect-for", "30s", "--out", folder + "/" + kRecordFile},
        folder);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(link); }, 30000)) << cli.Err();
    first.reset();
    SimulatorProcess again({"--log", log, "--slow", "3000"}, link);
    // Its answers come too late for the stop to be confirmed.
    EXPECT_EQ(cli.Wait(60000), 10) << cli.Err();
    EXPECT_GE(CountOf(ReceivedLines(log), ":STOP"), 1) << cli.Err();
    EXPECT_NE(cli.Err().find("so the stop command went out"), std::string::npos) << cli.Err();
}

} // namespace
