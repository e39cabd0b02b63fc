// Every way kesto-cli ends in the middle of a procedure's step, each against the simulator and
// read from its --log: the stop command after the start command, no second step, the voltage and
// measure time found before the first step back on the instrument afterwards (read from it), and
// standard error saying what happened. `run` under the same endings where they are new to it.
#include "CliProcess.h"
#include "ProcedureFolder.h"
#include "support/ProcedureText.h"
#include "support/ScratchMounts.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitStopUnconfirmed = 10;

// Two long steps: the first is always under way when an ending comes, the second never starts.
const std::string kTwoLongSteps =
    ProcedureText("long", {{"winding", 250, "30s"}, {"winding", 1000, "30s"}});

// What the simulator holds before every test: the settings a procedure must leave as found.
constexpr char kFoundVoltage[] = "voltage=500";
constexpr char kFoundMeasureTime[] = "measure-time=60.00";

// What the simulator says of itself now, as `identify` prints it, one key=value a line; its
// output kept apart from the program's under test.
std::vector<std::string> Identity(const std::string& port, const std::string& folder) {
    const std::string own = folder + "/identify";
    std::filesystem::create_directories(own);
    CliProcess identify({"identify", "--port", port}, own);
    if (identify.Wait(20000) != 0)
        return {"identify failed: " + identify.Err()};
    return Lines(identify.Out());
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return IndexOf(lines, line) >= 0;
}

// The program as a process under a file-size limit of one block of 512 bytes (`ulimit -f 1`):
// the journal reaches it within its first readings.
std::vector<std::string> UnderFileSizeLimit(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", KESTO_CLI_PROGRAM});
    return arguments;
}

// Whether the process is stopped (suspended) as /proc says.
bool Suspended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

enum class Settings {
    Back,       // the settings found are on the simulator afterwards, and said so
    NotBack,    // they could not be sent, and said so
    NotChanged, // `run`: the program changes none it did not say
};

struct Ending {
    const char* name;
    bool procedure; // else `run` with a measure time of 0
    std::vector<std::string> simulatorOptions;
    StandardOutput output;
    bool fileSizeLimit;
    // Ends the program mid-step (its run has its first results); nothing for an ending of its
    // own.
    std::function<void(CliProcess&, const SimulatorProcess&, const TestFolder&)> end;
    int exit;
    std::vector<std::string> said; // on standard error
    Settings settings;
    // The stop command after the start: the ending came during a run.
    bool stopSent = true;
    // The procedure run, when not kTwoLongSteps.
    std::string procedureText = {};
    std::vector<std::string> options = {};
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

bool ResultsAsked(const TestFolder& folder, long count) {
    return WaitFor([&] { return CountOf(ReceivedLines(folder.log), ":RRESULT?") >= count; }, 30000);
}

std::function<void(CliProcess&, const SimulatorProcess&, const TestFolder&)> Signal(int signal) {
    return [signal](CliProcess& cli, const SimulatorProcess&, const TestFolder& folder) {
        ASSERT_TRUE(ResultsAsked(folder, 2)) << cli.Err();
        cli.Signal(signal);
    };
}

class ProcedureEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(ProcedureEndings, StopFirstThenSendBackTheSettingsFoundAndSaySo) {
    const Ending& ending = GetParam();
    TestFolder folder;
    std::vector<std::string> simulatorOptions = {"--log", folder.log};
    simulatorOptions.insert(simulatorOptions.end(), ending.simulatorOptions.begin(),
                            ending.simulatorOptions.end());
    SimulatorProcess instrument(simulatorOptions);
    ASSERT_TRUE(Has(Identity(instrument.Link(), folder.folder), kFoundVoltage));
    const std::string file = WriteProcedure(
        folder.dir, ending.procedureText.empty() ? kTwoLongSteps : ending.procedureText);
    std::vector<std::string> arguments =
        ending.procedure
            ? std::vector<std::string>{"procedure", "run", file, "--port", instrument.Link()}
            : std::vector<std::string>{"run",
                                       "--port",
                                       instrument.Link(),
                                       "--set",
                                       "measure-time=0",
                                       "--out",
                                       folder.folder + "/records.csv"};
    // ASKED in an option stands for a file of the test's folder.
    for (std::string option : ending.options) {
        if (const std::size_t at = option.find("ASKED"); at != std::string::npos)
            option.replace(at, 5, folder.folder + "/asked");
        arguments.push_back(option);
    }
    if (ending.fileSizeLimit)
        arguments = UnderFileSizeLimit(arguments);
    CliProcess cli(ProgramPath{ending.fileSizeLimit ? "/bin/sh" : KESTO_CLI_PROGRAM}, arguments,
                   folder.folder, ending.output);
    if (ending.end) {
        ending.end(cli, instrument, folder);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(cli.Wait(30000), ending.exit) << cli.Err();
    instrument.Signal(SIGCONT);
    const std::string err = cli.Err();

    const std::vector<std::string> received = ReceivedLines(folder.log);
    const std::ptrdiff_t start = IndexOf(received, ":START");
    ASSERT_GE(start, 0) << err;
    EXPECT_EQ(CountOf(received, ":START"), 1) << "no second step";
    EXPECT_EQ(IndexOf(received, ":VOLTAGE 1000"), -1) << "not even its voltage";
    for (const std::string& words : ending.said)
        EXPECT_NE(err.find(words), std::string::npos) << words << "\n" << err;
    if (ending.stopSent) {
        EXPECT_GT(IndexOf(received, ":STOP"), start) << err;
    }
    // A silent instrument may test on under its own timer: nothing could be sent to it.
    if (ending.settings != Settings::NotBack) {
        const std::vector<std::string> identity = Identity(instrument.Link(), folder.folder);
        EXPECT_TRUE(Has(identity, "testing=no")) << err;
        if (ending.settings == Settings::Back) {
            EXPECT_TRUE(Has(identity, kFoundVoltage)) << err;
            EXPECT_TRUE(Has(identity, kFoundMeasureTime)) << err;
        }
    }
    const bool saidBack = err.find("the voltage and measure time were set back to 500 V, "
                                   "60 s") != std::string::npos;
    const bool saidNotBack = err.find("the voltage and measure time could not be set back "
                                      "to 500 V, 60 s") != std::string::npos;
    EXPECT_EQ(saidBack, ending.settings == Settings::Back) << err;
    EXPECT_EQ(saidNotBack, ending.settings == Settings::NotBack) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProcedureEndings,
    ::testing::Values(
        Ending{"Quit",
               true,
               {},
               {},
               false,
               Signal(SIGQUIT),
               131,
               {"ended by SIGQUIT during step 1 of 2, winding at 250 V: the instrument on ",
                " reports the stop state"},
               Settings::Back},
        Ending{"Interrupt",
               true,
               {},
               {},
               false,
               Signal(SIGINT),
               130,
               {"ended by SIGINT during step 1 of 2"},
               Settings::Back},
        // Ctrl+C while the second step's prompt waits (its confirming command runs), the first
        // step's voltage and measure time on the instrument.
        Ending{"InterruptAtAPrompt",
               true,
               {},
               {},
               false,
               [](CliProcess& cli, const SimulatorProcess&, const TestFolder& folder) {
                   ASSERT_TRUE(WaitFor(
                       [&] { return std::filesystem::exists(folder.folder + "/asked"); }, 30000))
                       << cli.Err();
                   cli.Signal(SIGINT);
               },
               130,
               {"ended by SIGINT before the run of step 2 of 2, winding at 1000 V: no test was "
                "under way"},
               Settings::Back,
               false,
               ProcedureText("prompted", {{"winding", 250, "2s"},
                                          {"winding", 1000, "30s", "Connect the other end."}}),
               {"--confirm-with", "touch ASKED && sleep 30"}},
        Ending{"FileSizeLimit",
               true,
               {},
               {},
               true,
               {},
               153,
               {"cannot write the run journal ",
                "the file-size limit (ulimit -f), so the procedure ended during step 1"},
               Settings::Back},
        // Ctrl+Z: refused, the process goes on testing until it is ended.
        Ending{"SuspensionRefused",
               true,
               {},
               {},
               false,
               [](CliProcess& cli, const SimulatorProcess&, const TestFolder& folder) {
                   ASSERT_TRUE(ResultsAsked(folder, 2)) << cli.Err();
                   cli.Signal(SIGTSTP);
                   ASSERT_TRUE(
                       WaitFor([&] { return cli.Err().find("not suspended") != std::string::npos; },
                               20000));
                   EXPECT_FALSE(Suspended(cli.pid()));
                   const long asked = CountOf(ReceivedLines(folder.log), ":RRESULT?");
                   EXPECT_TRUE(ResultsAsked(folder, asked + 1)) << "the run goes on";
                   cli.Signal(SIGTERM);
               },
               143,
               {"not suspended: the instrument on ", "Ctrl+C stops the test",
                "ended by SIGTERM during step 1 of 2"},
               Settings::Back},
        Ending{"StandardOutputClosed",
               true,
               {},
               {.path = {}, .pipe = true},
               false,
               [](CliProcess& cli, const SimulatorProcess&, const TestFolder& folder) {
                   ASSERT_TRUE(ResultsAsked(folder, 2)) << cli.Err();
                   cli.CloseOutput();
               },
               141,
               {"standard output was closed (a broken pipe), so the procedure ended during step 1 "
                "of 2"},
               Settings::Back},
        // The line goes 3 s into the step and is back a second later.
        Ending{"LineLostAndBack",
               true,
               {"--hangup-after", "3", "--back-after", "1"},
               {},
               false,
               {},
               5,
               {"the line on ", " was lost, so the procedure ended during step 1 of 2"},
               Settings::Back},
        // The instrument freezes: noticed, stopped as for good (unconfirmed), exit 10, and
        // nothing sent into the silence.
        Ending{"InstrumentSilent",
               true,
               {},
               {},
               false,
               [](CliProcess& cli, const SimulatorProcess& instrument, const TestFolder& folder) {
                   ASSERT_TRUE(ResultsAsked(folder, 2)) << cli.Err();
                   instrument.Signal(SIGSTOP);
               },
               kExitStopUnconfirmed,
               {"stopped answering, so the procedure ended during step 1 of 2", "was not confirmed",
                "(the instrument does not answer)"},
               Settings::NotBack,
               false},
        Ending{"RunQuit",
               false,
               {},
               {},
               false,
               Signal(SIGQUIT),
               131,
               {"ended by SIGQUIT; the instrument on "},
               Settings::NotChanged},
        Ending{"RunFileSizeLimit",
               false,
               {},
               {},
               true,
               {},
               153,
               {"the file-size limit (ulimit -f)"},
               Settings::NotChanged}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up under a procedure: its run journals (the data folder on it) or its
// --out folder. A write that fails ends the procedure with exit 6, the test stopped first, its
// settings sent back, and says which file and why.
struct FullDisk {
    const char* name;
    bool dataFolder; // else the --out folder
    std::string procedure;
    std::vector<std::string> said;
    // The write fails while the step's run is under way (the journal), so it is stopped.
    bool stopSent;
};

void PrintTo(const FullDisk& disk, std::ostream* os) {
    *os << disk.name;
}

class ProcedureOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(ProcedureOnAFullDisk, EndsStoppedWithTheSettingsBackAndSaysWhy) {
    SKIP_WITHOUT_MOUNTS();
    const FullDisk& c = GetParam();
    TestFolder folder;
    const ScratchMount disk = ScratchMount::Tmpfs(folder.dir.path() / "disk", 1024 * 1024);
    const std::filesystem::path records = disk.path() / "records";
    std::filesystem::create_directories(records);
    FillFileSystem(disk.path());
    SimulatorProcess instrument({"--log", folder.log});
    std::vector<std::string> arguments = {
        "procedure", "run", WriteProcedure(folder.dir, c.procedure), "--port", instrument.Link()};
    if (!c.dataFolder)
        arguments.insert(arguments.end(), {"--out", records.string()});
    // What the program says goes beside the disk.
    CliProcess cli(ProgramPath{KESTO_CLI_PROGRAM}, arguments,
                   c.dataFolder ? disk.path().string() : folder.folder,
                   {.path = folder.folder + "/procedure.out"}, folder.folder + "/procedure.err");
    EXPECT_EQ(cli.Wait(60000), 6) << cli.Err();
    const std::string err = cli.Err();
    for (const std::string& words : c.said)
        EXPECT_NE(err.find(words), std::string::npos) << words << "\n" << err;
    EXPECT_NE(err.find("the voltage and measure time were set back to 500 V, 60 s"),
              std::string::npos)
        << err;
    const std::vector<std::string> received = ReceivedLines(folder.log);
    EXPECT_EQ(CountOf(received, ":START"), 1) << "no second step";
    EXPECT_EQ(IndexOf(received, ":VOLTAGE 1000"), -1);
    if (c.stopSent) {
        EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START")) << err;
    }
    const std::vector<std::string> identity = Identity(instrument.Link(), folder.folder);
    EXPECT_TRUE(Has(identity, "testing=no"));
    EXPECT_TRUE(Has(identity, kFoundVoltage));
    EXPECT_TRUE(Has(identity, kFoundMeasureTime));
}

INSTANTIATE_TEST_SUITE_P(
    Disks, ProcedureOnAFullDisk,
    ::testing::Values(
        FullDisk{"DataFolder",
                 true,
                 kTwoLongSteps,
                 {"cannot write the run journal ",
                  "No space left on device, so the procedure ended during step 1 of 2, winding at "
                  "250 V: the instrument on "},
                 true},
        // The step's records go to --out when its run is over: the next step never starts.
        FullDisk{"OutFolder",
                 false,
                 ProcedureText("short", {{"winding", 250, "2s"}, {"winding", 1000, "2s"}}),
                 {"cannot write the records of step 1 to ", "No space left on device"},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z while no test is under way (a prompt's confirming command runs, the instrument
// stopped) suspends the program as usual, and SIGCONT lets it go on to its end: the step runs
// after it.
TEST(SuspensionEndToEnd, WithNoTestUnderWaySuspendsAndGoesOnWhenContinued) {
    TestFolder folder;
    SimulatorProcess instrument({"--log", folder.log});
    const std::string file = WriteProcedure(
        folder.dir, ProcedureText("one", {{"winding", 250, "2s", "Connect the winding."}}));
    const std::string asked = folder.folder + "/asked";
    CliProcess cli({"procedure", "run", file, "--port", instrument.Link(), "--confirm-with",
                    "touch '" + asked + "' && sleep 2"},
                   folder.folder);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(asked); }, 20000)) << cli.Err();
    cli.Signal(SIGTSTP);
    ASSERT_TRUE(WaitFor([&] { return Suspended(cli.pid()); }, 20000)) << cli.Err();
    EXPECT_EQ(IndexOf(ReceivedLines(folder.log), ":START"), -1);
    cli.Signal(SIGCONT);
    EXPECT_EQ(cli.Wait(60000), 0) << cli.Err();
    EXPECT_EQ(CountOf(ReceivedLines(folder.log), ":START"), 1);
    EXPECT_EQ(cli.Err().find("not suspended"), std::string::npos) << cli.Err();
}

} // namespace
