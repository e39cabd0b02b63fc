// kesto-cli procedure run against the simulator, both as processes of their own: what goes on
// the line, when a prompt is put, and every way a procedure ends early.
#include "CliProcess.h"
#include "ProcedureFolder.h"
#include "support/ProcedureText.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace {

// Short steps: each takes its seconds of test and about a second of discharge.
const std::string kTwoSteps = ProcedureText(
    "two-points", {{"U-E", 250, "2s", "Line lead to U."}, {"V-E", 500, "2s", "Line lead to V."}});

// A step-voltage test of two steps on one connection, without prompts.
const std::string kRisingVoltage =
    ProcedureText("rising", {{"winding", 250, "3s"}, {"winding", 1000, "3s"}});

// The seconds of a simulator log's time stamp ("2026-12-18 08:49:53.642") or of one written
// the same way.
double StampSeconds(const std::string& line) {
    std::tm tm{};
    std::istringstream in(line.substr(0, 19));
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) + std::stod(line.substr(19, 4));
}

// The time stamps of the log's lines that are `wanted`.
std::vector<double> StampsOf(const std::string& log, const std::string& wanted) {
    std::vector<double> stamps;
    for (const std::string& line : Lines(ReadText(log)))
        if (line.substr(line.find('\t') + 1) == wanted)
            stamps.push_back(StampSeconds(line));
    return stamps;
}

} // namespace

// One step with no prompt sends what `run` sends with the same settings, tick for tick.
TEST(ProcedureRun, OneStepSendsWhatRunSends) {
    TestFolder procedureSide, runSide;
    const std::string file =
        WriteProcedure(procedureSide.dir, ProcedureText("one", {{"test", 250, "3s"}}));
    SimulatorProcess procedureInstrument({"--log", procedureSide.log});
    SimulatorProcess runInstrument({"--log", runSide.log});
    CliProcess procedure({"procedure", "run", file, "--port", procedureInstrument.Link()},
                         procedureSide.folder);
    CliProcess run({"run", "--port", runInstrument.Link(), "--set", "voltage=250", "--set",
                    "measure-time=3", "--out", runSide.folder + "/records.csv"},
                   runSide.folder);
    ASSERT_EQ(procedure.Wait(60000), 0) << procedure.Err();
    ASSERT_EQ(run.Wait(60000), 0) << run.Err();

    std::vector<std::string> procedureLines = ReceivedLines(procedureSide.log);
    const std::vector<std::string> runLines = ReceivedLines(runSide.log);
    // Then the procedure sends back the voltage and measure time it found.
    ASSERT_GE(procedureLines.size(), 2u);
    EXPECT_EQ(std::vector(procedureLines.end() - 2, procedureLines.end()),
              (std::vector<std::string>{":VOLTAGE 500", ":MTIMER 60.00"}));
    procedureLines.resize(procedureLines.size() - 2);
    ASSERT_EQ(procedureLines.size(), runLines.size());
    for (std::size_t n = 0; n < runLines.size(); ++n)
        ASSERT_EQ(procedureLines[n], runLines[n]) << "line " << n;
    // The same pacing: the start as long after the identity query, to a tick.
    const auto startAfterIdentity = [](const std::string& log) {
        return StampsOf(log, ":START").at(0) - StampsOf(log, "*IDN?").at(0);
    };
    EXPECT_NEAR(startAfterIdentity(procedureSide.log), startAfterIdentity(runSide.log), 0.15);
}

// A prompt is put only once the instrument was read in the stop state: before the first step
// the state is asked, and the prompt of the second comes after the first step's test and
// discharge. The confirming command learns the point and the prompt from its environment.
TEST(ProcedureRun, PromptsComeOnlyAfterTheStopState) {
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, kTwoSteps);
    const std::string confirmed = s.folder + "/confirmed.txt";
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--confirm-with",
                    "printf '%s\\t%s\\t%s\\n' \"$(date '+%Y-%m-%d %H:%M:%S.%3N')\" "
                    "\"$KESTO_POINT\" \"$KESTO_PROMPT\" >> '" +
                        confirmed + "'"},
                   s.folder);
    ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();

    const std::vector<std::string> confirmations = Lines(ReadText(confirmed));
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_NE(confirmations[0].find("\tU-E\tLine lead to U."), std::string::npos);
    EXPECT_NE(confirmations[1].find("\tV-E\tLine lead to V."), std::string::npos);
    const std::vector<double> states = StampsOf(s.log, ":STATE?");
    const std::vector<double> starts = StampsOf(s.log, ":START");
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_FALSE(states.empty());
    EXPECT_LT(states.front(), StampSeconds(confirmations[0])) << "the state asked first";
    EXPECT_LT(StampSeconds(confirmations[0]), starts[0]);
    // Two seconds of test and about one of discharge before the stop state can be read.
    EXPECT_GT(StampSeconds(confirmations[1]), starts[0] + 2.9);
    EXPECT_LT(StampSeconds(confirmations[1]), starts[1]);
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_LT(IndexOf(received, ":VOLTAGE 500"), IndexOf(received, ":START") + 40);
    EXPECT_GT(IndexOf(received, ":VOLTAGE 500"), IndexOf(received, ":START"));
}

// Between automatic steps, by the simulator's own record of its test's phases (--events): the
// state is asked more often only once a step's test is over and a next step waits, the stop
// state is read before the next step's settings, and the state again after them, before its
// start.
TEST(ProcedureRun, BetweenStepsTheStateIsAskedMoreOftenOnlyWhileTheStopIsAwaited) {
    TestFolder s;
    const std::string events = (s.dir.path() / "phases.log").string();
    const std::string file = WriteProcedure(
        s.dir, ProcedureText("three", {{"a", 250, "2s"}, {"b", 500, "2s"}, {"c", 250, "2s"}}));
    SimulatorProcess instrument({"--log", s.log, "--events", events});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link()}, s.folder);
    ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();

    struct Stamped {
        double seconds;
        std::string text;
    };
    const auto read = [](const std::string& path) {
        std::vector<Stamped> entries;
        for (const std::string& line : Lines(ReadText(path)))
            entries.push_back({StampSeconds(line), line.substr(line.find('\t') + 1)});
        return entries;
    };
    const std::vector<Stamped> received = read(s.log);
    const std::vector<Stamped> phases = read(events);
    const auto phase = [&](const std::string& name, std::size_t step) {
        std::vector<double> moments;
        for (const Stamped& entry : phases)
            if (entry.text == name)
                moments.push_back(entry.seconds);
        return moments.at(step);
    };
    const auto statesWithin = [&](double from, double to) {
        return std::count_if(received.begin(), received.end(), [&](const Stamped& line) {
            return line.text == ":STATE?" && line.seconds >= from && line.seconds < to;
        });
    };
    // The two stamps come from one clock, the log's at a line's arrival, the phase's computed.
    constexpr double kStampSlack = 0.002;
    std::vector<std::size_t> starts;
    for (std::size_t n = 0; n < received.size(); ++n)
        if (received[n].text == ":START")
            starts.push_back(n);
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t step = 0; step < 3; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        // Two seconds of test: the run's own query, once a second.
        EXPECT_LE(statesWithin(phase("test", step), phase("discharge", step)), 2);
        // A second of discharge: asked on most ticks while a next step waits for the stop,
        // once after the last step, whose run keeps the pace of any run.
        const auto discharging = statesWithin(phase("discharge", step), phase("stopped", step));
        if (step < 2)
            EXPECT_GE(discharging, 3);
        else
            EXPECT_LE(discharging, 1);
        if (step == 0)
            continue;
        // The step's settings follow a state query after the stop, and a state query follows
        // them right before the start.
        const std::size_t start = starts[step];
        ASSERT_GE(start, 4u);
        EXPECT_EQ(received[start - 1].text, ":STATE?");
        EXPECT_EQ(received[start - 2].text, ":MTIMER 2.00");
        EXPECT_EQ(received[start - 3].text, step == 1 ? ":VOLTAGE 500" : ":VOLTAGE 250");
        EXPECT_EQ(received[start - 4].text, ":STATE?");
        EXPECT_GE(received[start - 4].seconds, phase("stopped", step - 1) - kStampSlack);
    }
}

struct StepVoltageCase {
    const char* name;
    const char* resistances; // the simulator's --resistance-by-voltage
    int exit;
    const char* flagged;
};

void PrintTo(const StepVoltageCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureStepVoltage : public ::testing::TestWithParam<StepVoltageCase> {};

// R at the higher voltage more than 25 % below R at the lower one is flagged (exit 9).
TEST_P(ProcedureStepVoltage, FlagsAFallOfMoreThanAQuarter) {
    const StepVoltageCase& c = GetParam();
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, kRisingVoltage);
    SimulatorProcess instrument({"--log", s.log, "--resistance-by-voltage", c.resistances});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, s.folder);
    ASSERT_EQ(cli.Wait(60000), c.exit) << cli.Err();
    const std::string out = cli.Out();
    EXPECT_NE(out.find("\"ended\":\"completed\""), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\"step_voltage\":{") +
                       "\"drop_limit\":0.25,\"flagged\":" + c.flagged),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("no new voltage during a test"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcedureStepVoltage,
    ::testing::Values(StepVoltageCase{"HalfAtTheHigherVoltage", "250=2E9,1000=1E9", 9, "true"},
                      StepVoltageCase{"AlmostTheSame", "250=2E9,1000=1.9E9", 0, "false"}),
    [](const auto& info) { return std::string(info.param.name); });

// The instrument stops the first step before its time (its clock runs fast here): the
// procedure ends there, and the next, higher voltage is never set.
TEST(ProcedureRun, AStepThatEndsEarlyEndsTheProcedure) {
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, kRisingVoltage);
    SimulatorProcess instrument({"--log", s.log, "--speed", "4"});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, s.folder);
    ASSERT_EQ(cli.Wait(60000), 9) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_EQ(IndexOf(received, ":VOLTAGE 1000"), -1);
    EXPECT_NE(cli.Out().find("\"ended\":\"ended early\""), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Out().find("\"state\":\"not run\""), std::string::npos) << cli.Out();
}

// The resistance collapses during the first step, as at a flashover: the step is stopped at
// once, and the procedure ends there without the higher voltage.
TEST(ProcedureRun, ABreakdownStopsTheStepAndEndsTheProcedure) {
    TestFolder s;
    const std::string file = WriteProcedure(
        s.dir, ProcedureText("rising", {{"winding", 250, "8s"}, {"winding", 1000, "8s"}}));
    SimulatorProcess instrument({"--log", s.log, "--breakdown-after", "2.5"});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--json"}, s.folder);
    ASSERT_EQ(cli.Wait(60000), 9) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"))
        << "stopped by the program, before the instrument's 8 s";
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_EQ(IndexOf(received, ":VOLTAGE 1000"), -1);
    EXPECT_NE(cli.Out().find("\"ended\":\"breakdown\""), std::string::npos) << cli.Out();
}

struct EndingSignal {
    const char* name;
    int signal;
    int exit;
};

void PrintTo(const EndingSignal& e, std::ostream* os) {
    *os << e.name;
}

class ProcedureEndingSignal : public ::testing::TestWithParam<EndingSignal> {};

// Ctrl+C, the terminal closed or the session ended during a step: the stop command goes out,
// and no other step starts.
TEST_P(ProcedureEndingSignal, MidStepSendsTheStopCommand) {
    TestFolder s;
    const std::string file =
        WriteProcedure(s.dir, ProcedureText("long", {{"test", 500, "10m"}, {"test", 1000, "10m"}}));
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link()}, s.folder);
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReceivedLines(s.log), ":RRESULT?") >= 2; }, 30000))
        << cli.Err();
    cli.Signal(GetParam().signal);
    EXPECT_EQ(cli.Wait(30000), GetParam().exit) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    EXPECT_EQ(CountOf(received, ":START"), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProcedureEndingSignal,
                         ::testing::Values(EndingSignal{"Interrupt", SIGINT, 130},
                                           EndingSignal{"HangUp", SIGHUP, 129},
                                           EndingSignal{"Terminate", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

// The line goes during a step and comes back a second later: the test is stopped once it is
// back, and no other step starts.
TEST(ProcedureRun, ALineLostMidStepIsStoppedWhenBackAndEndsTheProcedure) {
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, kRisingVoltage);
    const std::string link = UniqueLink();
    SimulatorProcess instrument(
        {"--log", s.log, "--hangup-after-results", "2", "--back-after", "1"}, link);
    CliProcess cli({"procedure", "run", file, "--port", link, "--json"}, s.folder);
    EXPECT_EQ(cli.Wait(60000), 5) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_NE(cli.Out().find("\"ended\":\"connection ended\""), std::string::npos) << cli.Out();
}

struct RefusalCase {
    const char* name;
    std::string procedure;
    std::vector<std::string> options;
    int exit;
    const char* said;  // in the message on standard error
    bool opensThePort; // whether anything at all was sent
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureRefusal : public ::testing::TestWithParam<RefusalCase> {};

// What keeps a procedure from starting: no test is ever started, and where nothing could have
// been known wrong before, nothing is sent at all.
TEST_P(ProcedureRefusal, StartsNoTest) {
    const RefusalCase& c = GetParam();
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, c.procedure);
    SimulatorProcess instrument({"--log", s.log});
    std::vector<std::string> arguments = {"procedure", "run", file, "--port", instrument.Link()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliProcess cli(arguments, s.folder);
    EXPECT_EQ(cli.Wait(30000), c.exit) << cli.Err();
    EXPECT_NE(cli.Err().find(c.said), std::string::npos) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_EQ(IndexOf(received, ":START"), -1);
    EXPECT_EQ(IndexOf(received, "*IDN?") >= 0, c.opensThePort);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcedureRefusal,
    ::testing::Values(
        RefusalCase{"PromptsWithoutATerminal", kTwoSteps, {}, 2, "no terminal", false},
        RefusalCase{"ConfirmationRefused",
                    kTwoSteps,
                    {"--confirm-with", "exit 1"},
                    11,
                    "did not confirm step 1 of 2, U-E at 250 V",
                    true},
        RefusalCase{"AVoltageAskedAndNotGiven",
                    "name = \"asks\"\n[[step]]\npoint = \"HV-E\"\nvoltage = \"ask\"\n",
                    {},
                    2,
                    "--voltage HV-E=V",
                    false},
        RefusalCase{"AMalformedFile",
                    "name = \"wrong\"\n[[step]]\npoint = \"U-E\"\nvoltage = 300\n",
                    {},
                    6,
                    "procedure.toml:4: step 1, voltage",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// With --asset every step is stored as a measurement of one test: one key, its step and point.
TEST(ProcedureRun, StoresEachStepAsAMeasurementOfOneTest) {
    TestFolder s;
    const std::string file =
        WriteProcedure(s.dir, ProcedureText("phases", {{"U-E", 500, "2s"}, {"V-E", 500, "2s"}}));
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli(
        {"procedure", "run", file, "--port", instrument.Link(), "--asset", "M-7", "--json"},
        s.folder);
    ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();
    CliProcess history({"history", "M-7", "--json"}, s.folder);
    ASSERT_EQ(history.Wait(20000), 0) << history.Err();
    const std::string out = history.Out();
    const std::size_t key = out.find("\"test_key\":\"");
    ASSERT_NE(key, std::string::npos) << out;
    const std::string testKey = out.substr(key, out.find('"', key + 12) + 1 - key);
    EXPECT_NE(out.find(testKey, key + 1), std::string::npos) << "both share the key: " << out;
    EXPECT_NE(out.find("\"point\":\"U-E\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"point\":\"V-E\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"step\":2"), std::string::npos) << out;
    EXPECT_NE(out.find("\"procedure\":\"phases\""), std::string::npos) << out;
    // The result names the stored tests.
    EXPECT_EQ(cli.Out().find("\"test_id\":null"), std::string::npos) << cli.Out();
}

// A procedure for an asset the history knows, run with its ID alone, is judged as its stored
// measurements are: by the asset's kind and rating as the history holds them.
TEST(ProcedureRun, IsJudgedByTheAssetAsTheHistoryHoldsIt) {
    TestFolder s;
    const std::string file = WriteProcedure(s.dir, ProcedureText("spot", {{"L-E", 500, "2s"}}));
    SimulatorProcess instrument({"--log", s.log});
    const std::string neta = "\"criterion\":\"ANSI/NETA ATS and MTS, Table 100.1\"";
    for (const std::vector<std::string>& record :
         {std::vector<std::string>{"--asset", "C-9", "--kind", "cable", "--kv", "0.25"},
          std::vector<std::string>{"--asset", "C-9"}}) {
        std::vector<std::string> arguments = {"procedure",       "run",   file, "--port",
                                              instrument.Link(), "--json"};
        arguments.insert(arguments.end(), record.begin(), record.end());
        CliProcess cli(arguments, s.folder);
        ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();
        EXPECT_NE(cli.Out().find(neta), std::string::npos) << record.size() << cli.Out();
    }
}
