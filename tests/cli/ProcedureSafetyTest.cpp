// kesto-cli procedure run against the simulator where the facts a safety rule needs are missing,
// or the program is gone mid-step: the higher voltage never follows, and the instrument always
// holds a timer that ends the step by itself (each case read from the simulator's --log).
#include "CliProcess.h"
#include "ProcedureFolder.h"
#include "support/ProcedureText.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

constexpr int kSafetyLimitMs = 60000;

// A first step at 250 V (its keys as written), then one at 1000 V on the same connection.
std::string RisingAfter(const std::string& firstStepKeys) {
    return "name = \"rising\"\n[[step]]\npoint = \"winding\"\nvoltage = 250\n" + firstStepKeys +
           "[[step]]\npoint = \"winding\"\nvoltage = 1000\nduration = \"3s\"\n";
}

// The measure time set last before each :START of the log; 0 where none was set since the
// previous start (the timer found is then not known from the log).
std::vector<double> TimersAtEachStart(const std::vector<std::string>& received) {
    std::vector<double> timers;
    double timer = 0;
    for (const std::string& line : received) {
        if (line.rfind(":MTIMER ", 0) == 0)
            timer = std::stod(line.substr(8));
        if (line == ":START") {
            timers.push_back(timer);
            timer = 0;
        }
    }
    return timers;
}

void ExpectNoHigherVoltage(const std::vector<std::string>& received) {
    EXPECT_EQ(IndexOf(received, ":VOLTAGE 1000"), -1);
    EXPECT_LE(CountOf(received, ":START"), 1);
}

struct MissingFactCase {
    const char* name;
    const char* firstStepKeys;
    std::vector<std::string> simulator; // the simulator's options besides --log
    int exit;
    const char* says; // in standard output (--json) or standard error
};

void PrintTo(const MissingFactCase& c, std::ostream* out) {
    *out << c.name;
}

class MissingReadings : public testing::TestWithParam<MissingFactCase> {};

// A step that cannot give the readings the rules need never leads to the 1000 V step: refused
// with its line before the port is opened, or ended after the step with the reason said.
TEST_P(MissingReadings, NeverLeadToAHigherVoltage) {
    const MissingFactCase& c = GetParam();
    TestFolder f;
    const std::string file = WriteProcedure(f.dir, RisingAfter(c.firstStepKeys));
    std::vector<std::string> options = c.simulator;
    options.insert(options.begin(), {"--log", f.log});
    SimulatorProcess instrument(options);
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, f.folder);
    ASSERT_EQ(cli.Wait(kSafetyLimitMs), c.exit) << cli.Err() << cli.Out();
    EXPECT_NE((cli.Out() + cli.Err()).find(c.says), std::string::npos) << cli.Out() << cli.Err();
    const std::vector<std::string> received = ReceivedLines(f.log);
    ExpectNoHigherVoltage(received);
    for (const double timer : TimersAtEachStart(received))
        EXPECT_GT(timer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MissingReadings,
    testing::Values(
        MissingFactCase{"IntervalLongerThanTheStep",
                        "duration = \"10s\"\ninterval = 20\n",
                        {},
                        6,
                        "procedure.toml:6: step 1, interval: 20 s leaves fewer than 2 readings"},
        MissingFactCase{"StepLongerThanTheInstrumentTimes",
                        "duration = \"1000s\"\n",
                        {},
                        6,
                        "procedure.toml:5: step 1, duration: 1000 s is too long: at most 999 s"},
        MissingFactCase{"RepliesTooSlowDuringTheStep",
                        "duration = \"3s\"\n",
                        {"--slow", "550", "--slow-in-tests"},
                        9,
                        "\"ended\":\"voltage not held\""}),
    [](const testing::TestParamInfo<MissingFactCase>& info) { return info.param.name; });

// An object that loads the output to 80 % of the step's voltage during a 10 s step: past 5 s of
// test the voltage is off, so the program stops the step then, before the instrument's timer.
TEST(ProcedureSafety, AStepOffItsVoltageIsStoppedPastItsDueTime) {
    TestFolder f;
    const std::string file = WriteProcedure(f.dir, RisingAfter("duration = \"10s\"\n"));
    SimulatorProcess instrument({"--log", f.log, "--output-share", "0.8"});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, f.folder);
    ASSERT_EQ(cli.Wait(kSafetyLimitMs), 9) << cli.Err();
    EXPECT_NE(cli.Out().find("\"ended\":\"voltage not held\""), std::string::npos) << cli.Out();
    const std::vector<std::string> received = ReceivedLines(f.log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    ExpectNoHigherVoltage(received);
}

// The operator presses STOP at the front panel 4 s into a step without a duration: the step
// ended before the measure time found on the instrument, so the procedure ends there. The step
// ran with that measure time set.
TEST(ProcedureSafety, AFrontPanelStopDuringAStepWithoutADurationEndsTheProcedure) {
    TestFolder f;
    const std::string file = WriteProcedure(f.dir, RisingAfter(""));
    SimulatorProcess instrument({"--log", f.log, "--stop-key-after", "4"});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, f.folder);
    ASSERT_EQ(cli.Wait(kSafetyLimitMs), 9) << cli.Err();
    EXPECT_NE(cli.Out().find("\"ended\":\"ended early\""), std::string::npos) << cli.Out();
    const std::vector<std::string> received = ReceivedLines(f.log);
    ExpectNoHigherVoltage(received);
    EXPECT_EQ(TimersAtEachStart(received), std::vector<double>{60}) << "the simulator's own 60 s";
}

// A step without a duration on an instrument whose measure time was set to 0 by hand: nothing
// would end it, so the procedure is refused before anything is sent.
TEST(ProcedureSafety, AStepWithoutADurationIsRefusedWhenTheMeasureTimeIsZero) {
    TestFolder f;
    const std::string file = WriteProcedure(f.dir, RisingAfter(""));
    SimulatorProcess instrument({"--log", f.log});
    ASSERT_TRUE(instrument.EnterAtFrontPanel(":MTIMER 0\r\n"));
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReceivedLines(f.log), ":MTIMER 0") == 1; }, 5000));
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link()}, f.folder);
    ASSERT_EQ(cli.Wait(kSafetyLimitMs), 9) << cli.Err();
    EXPECT_NE(cli.Out().find("no measure time at step 1 (winding): the step has no duration"),
              std::string::npos)
        << cli.Out();
    for (const std::string& line : ReceivedLines(f.log))
        EXPECT_TRUE(line.empty() || line.back() == '?' || line == ":MTIMER 0") << "sent: " << line;
}

// Whether `kesto-cli identify` reads the simulator testing.
bool Testing(const SimulatorProcess& instrument, const std::string& folder) {
    CliProcess identify({"identify", "--port", instrument.Link()}, folder);
    EXPECT_EQ(identify.Wait(kSafetyLimitMs), 0) << identify.Err();
    return identify.Out().find("testing=yes") != std::string::npos;
}

// kesto-cli killed outright mid-step sends nothing more: the simulator ends the test by the
// measure time the step set.
TEST(ProcedureSafety, AfterKill9MidStepTheSimulatorEndsTheStepByItsOwnTimer) {
    TestFolder f;
    const std::string file = WriteProcedure(f.dir, RisingAfter("duration = \"8s\"\n"));
    SimulatorProcess instrument({"--log", f.log});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link()}, f.folder);
    ASSERT_TRUE(
        WaitFor([&] { return CountOf(ReceivedLines(f.log), ":START") == 1; }, kSafetyLimitMs));
    const auto started = std::chrono::steady_clock::now();
    cli.Signal(SIGKILL);
    EXPECT_EQ(cli.Wait(kSafetyLimitMs), -1) << "ended by its signal";
    EXPECT_EQ(TimersAtEachStart(ReceivedLines(f.log)), std::vector<double>{8});
    EXPECT_TRUE(Testing(instrument, f.folder)) << "the test goes on after the program is gone";
    ASSERT_TRUE(WaitFor([&] { return !Testing(instrument, f.folder); }, 20000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 7) << "ended by the step's 8 s";
    ExpectNoHigherVoltage(ReceivedLines(f.log));
}

} // namespace
