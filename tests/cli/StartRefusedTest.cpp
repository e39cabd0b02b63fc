// A start on an instrument that is testing already (started at its front panel, or left going
// by a program that died): kesto-cli reads the state first, refuses, and sends no start command.
#include "CliProcess.h"
#include "cli/ExitCodes.h"
#include "support/ProcedureText.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

namespace {

struct RefusedCase {
    const char* name;
    bool procedure; // `procedure run` instead of `run`
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class StartRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StartRefused, OnAnInstrumentAlreadyTestingNothingIsStarted) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string log = folder + "/received.log";
    SimulatorProcess instrument({"--log", log});
    ASSERT_TRUE(instrument.StartTestAtFrontPanel());
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReceivedLines(log), ":START") == 1; }, 5000));

    const std::string file = folder + "/procedure.toml";
    std::ofstream(file) << ProcedureText("one", {{"U-E", 500, "3s"}});
    const std::vector<std::string> arguments =
        GetParam().procedure
            ? std::vector<std::string>{"procedure",       "run",     file, "--port",
                                       instrument.Link(), "--asset", "M-1"}
            : std::vector<std::string>{"run",          "--port", instrument.Link(), "--set",
                                       "voltage=1000", "--set",  "measure-time=0",  "--asset",
                                       "M-1"};
    CliProcess cli(arguments, folder);
    EXPECT_EQ(cli.Wait(30000), kExitNotStopped) << cli.Err();
    EXPECT_NE(cli.Err().find("the instrument on " + instrument.Link() +
                             " is testing; stop it with `kesto-cli stop --port " +
                             instrument.Link() + "`; no start command was sent"),
              std::string::npos)
        << cli.Err();

    // After the program's identity query: the state asked, and nothing but queries (no
    // setting, no start, no stop) to change the test under way.
    const std::vector<std::string> received = ReceivedLines(log);
    const std::ptrdiff_t opened = IndexOf(received, "*IDN?");
    ASSERT_GE(opened, 0);
    const std::vector<std::string> program(received.begin() + opened, received.end());
    for (const std::string& line : program)
        EXPECT_EQ(line.back(), '?') << line << " was sent to the instrument under test";
    EXPECT_GE(CountOf(program, ":STATE?"), 1);
    EXPECT_EQ(JournalOf(folder), "") << "no run, so no journal";
}

INSTANTIATE_TEST_SUITE_P(Commands, StartRefused,
                         ::testing::Values(RefusedCase{"Run", false},
                                           RefusedCase{"ProcedureRun", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once stopped (`kesto-cli stop`, as the message says), the same run starts.
TEST(StartRefused, TheStopTheMessageNamesLetsTheNextRunStart) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string log = folder + "/received.log";
    SimulatorProcess instrument({"--log", log});
    ASSERT_TRUE(instrument.StartTestAtFrontPanel());
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReceivedLines(log), ":START") == 1; }, 5000));
    CliProcess refused({"run", "--port", instrument.Link(), "--duration", "2s"}, folder);
    ASSERT_EQ(refused.Wait(30000), kExitNotStopped) << refused.Err();
    CliProcess stop({"stop", "--port", instrument.Link()}, folder);
    ASSERT_EQ(stop.Wait(30000), kExitDone) << stop.Err();
    CliProcess run({"run", "--port", instrument.Link(), "--duration", "2s"}, folder);
    EXPECT_EQ(run.Wait(30000), kExitDone) << run.Err();
    EXPECT_EQ(CountOf(ReceivedLines(log), ":START"), 2);
}

} // namespace
