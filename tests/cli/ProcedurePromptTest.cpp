// The answers to a procedure's prompts, against the simulator: kesto-cli at a terminal (a
// pseudo-terminal the test types into, as an operator would), or with --confirm-with's command.
#include "CliProcess.h"
#include "ProcedureFolder.h"
#include "support/ProcedureText.h"
#include "support/PseudoTerminal.h"
#include "support/SimulatorProcess.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string_view>

namespace {

// Each step two seconds of test (the two readings a step needs) and about one of discharge.
const std::string kPromptedSteps = ProcedureText(
    "leads", {{"U-E", 250, "2s", "Line lead to U."}, {"V-E", 500, "2s", "Line lead to V."}});
const std::string kPromptedStep = ProcedureText("lead", {{"U-E", 250, "2s", "Line lead to U."}});

// What kesto-cli asks at each prompt, again after an answer it does not take.
constexpr std::string_view kStartQuestion = "and Enter to start the step, q to abort: ";

// A terminal as an operator has it: lines are taken at Enter, what is typed is echoed.
class OperatorTerminal {
public:
    OperatorTerminal() {
        termios settings = m_terminal.lineSettings();
        settings.c_lflag |= ICANON | ECHO;
        settings.c_iflag |= ICRNL;
        m_terminal.setLineSettings(settings);
    }
    StandardInput Input() const { return {m_terminal.slavePath()}; }
    void Type(std::string_view keys) { m_terminal.send(keys); }

private:
    PseudoTerminal m_terminal;
};

long Occurrences(const std::string& text, std::string_view wanted) {
    long count = 0;
    for (std::size_t at = text.find(wanted); at != std::string::npos;
         at = text.find(wanted, at + wanted.size()))
        ++count;
    return count;
}

// Waits until kesto-cli has asked `count` times in all.
bool AskedTimes(const CliProcess& cli, long count) {
    return WaitFor([&] { return Occurrences(cli.Err(), kStartQuestion) >= count; }, 20000);
}

long Starts(const TestFolder& s) {
    return CountOf(ReceivedLines(s.log), ":START");
}

// Whether the process is still alive: not gone, and not dead waiting to be collected.
bool Living(const std::string& pid) {
    const std::string stat = ReadText("/proc/" + pid + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z' &&
           stat[nameEnd + 2] != 'X';
}

// Keys pressed during step 1, "y" and Enter among them, wait in the terminal until step 2's
// prompt: they are dropped then, and only what is typed after the prompt answers it.
TEST(ProcedurePrompt, KeysTypedDuringAStepDoNotAnswerTheNextPrompt) {
    TestFolder s;
    OperatorTerminal terminal;
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli(
        {"procedure", "run", WriteProcedure(s.dir, kPromptedSteps), "--port", instrument.Link()},
        s.folder, terminal.Input());
    ASSERT_TRUE(AskedTimes(cli, 1)) << cli.Err();
    terminal.Type("y\n");
    ASSERT_TRUE(WaitFor([&] { return Starts(s) == 1; }, 20000)) << cli.Err();
    ASSERT_EQ(Occurrences(cli.Err(), kStartQuestion), 1) << "typed while step 1 runs";
    terminal.Type("y\n\n");

    ASSERT_TRUE(AskedTimes(cli, 2)) << cli.Err();
    // Read in order: once "x" is refused, whatever came before it was not taken either.
    terminal.Type("x\n");
    ASSERT_TRUE(AskedTimes(cli, 3)) << cli.Err();
    EXPECT_EQ(Starts(s), 1);
    terminal.Type("y\n");
    EXPECT_EQ(cli.Wait(30000), 0) << cli.Err();
    EXPECT_EQ(Starts(s), 2);
}

// A voltage typed before the question is dropped as well: the step runs at the one typed after.
TEST(ProcedurePrompt, AVoltageTypedBeforeItsQuestionIsNotTaken) {
    TestFolder s;
    OperatorTerminal terminal;
    terminal.Type("1000\n");
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run",
                    WriteProcedure(s.dir, "name = \"asks\"\n[[step]]\npoint = \"HV-E\"\n"
                                          "voltage = \"ask\"\nduration = \"2s\"\n"),
                    "--port", instrument.Link()},
                   s.folder, terminal.Input());
    ASSERT_TRUE(WaitFor(
        [&] { return cli.Err().find("Test voltage for HV-E") != std::string::npos; }, 20000))
        << cli.Err();
    terminal.Type("250\n");
    EXPECT_EQ(cli.Wait(30000), 0) << cli.Err();
    const std::vector<std::string> received = ReceivedLines(s.log);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_EQ(CountOf(received, ":VOLTAGE 1000"), 0);
    EXPECT_LT(IndexOf(received, ":VOLTAGE 250"), IndexOf(received, ":START"));
}

enum class Taken { Starts, Aborts, AsksAgain };

struct AnswerCase {
    const char* name;
    const char* keys; // typed at the prompt
    Taken taken;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedurePromptAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Only y, yes or the point's label (any case) starts the step; an abort word or the end of
// input aborts with nothing started; anything else is asked again, and q then aborts.
TEST_P(ProcedurePromptAnswer, StartsTheStepOnlyWhenExplicit) {
    const AnswerCase& c = GetParam();
    TestFolder s;
    OperatorTerminal terminal;
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli(
        {"procedure", "run", WriteProcedure(s.dir, kPromptedStep), "--port", instrument.Link()},
        s.folder, terminal.Input());
    ASSERT_TRUE(AskedTimes(cli, 1)) << cli.Err();
    terminal.Type(c.keys);
    if (c.taken == Taken::AsksAgain) {
        ASSERT_TRUE(AskedTimes(cli, 2)) << cli.Err();
        EXPECT_EQ(Starts(s), 0);
        terminal.Type("q\n");
    }
    const bool starts = c.taken == Taken::Starts;
    EXPECT_EQ(cli.Wait(30000), starts ? 0 : 11) << cli.Err();
    EXPECT_EQ(Starts(s), starts ? 1 : 0);
    EXPECT_EQ(Occurrences(cli.Err(), kStartQuestion), c.taken == Taken::AsksAgain ? 2 : 1)
        << cli.Err();
}

INSTANTIATE_TEST_SUITE_P(Answers, ProcedurePromptAnswer,
                         ::testing::Values(AnswerCase{"No", "no\n", Taken::Aborts},
                                           AnswerCase{"CapitalN", "N\n", Taken::Aborts},
                                           AnswerCase{"CapitalQ", "Q\n", Taken::Aborts},
                                           AnswerCase{"Abort", "abort\n", Taken::Aborts},
                                           AnswerCase{"EndOfInput", "\x04", Taken::Aborts},
                                           AnswerCase{"X", "x\n", Taken::AsksAgain},
                                           AnswerCase{"EmptyLine", "\n", Taken::AsksAgain},
                                           AnswerCase{"Stop", "stop\n", Taken::AsksAgain},
                                           AnswerCase{"Y", "y\n", Taken::Starts},
                                           AnswerCase{"CapitalYes", "YES\n", Taken::Starts},
                                           AnswerCase{"LabelInOtherCase", "u-e\n", Taken::Starts}),
                         [](const auto& info) { return std::string(info.param.name); });

// What --confirm-with's command writes goes to standard error: standard output holds the JSON
// result alone.
TEST(ProcedureConfirmWith, ItsOutputLeavesTheJsonResultClean) {
    TestFolder s;
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run", WriteProcedure(s.dir, kPromptedStep), "--port",
                    instrument.Link(), "--json", "--confirm-with",
                    "echo 'relay switched'; echo \"$KESTO_POINT\""},
                   s.folder);
    ASSERT_EQ(cli.Wait(30000), 0) << cli.Err();
    QJsonParseError error{};
    const QJsonDocument result =
        QJsonDocument::fromJson(QByteArray::fromStdString(cli.Out()), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << cli.Out();
    EXPECT_EQ(result["ended"].toString(), "completed") << cli.Out();
    EXPECT_NE(cli.Err().find("relay switched\nU-E\n"), std::string::npos) << cli.Err();
}

struct RefusingCommand {
    const char* name;
    const char* command;
    const char* said;
};

void PrintTo(const RefusingCommand& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureConfirmRefused : public ::testing::TestWithParam<RefusingCommand> {};

// A command that does not confirm is named by how it really ended.
TEST_P(ProcedureConfirmRefused, SaysHowTheCommandEnded) {
    const RefusingCommand& c = GetParam();
    TestFolder s;
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run", WriteProcedure(s.dir, kPromptedStep), "--port",
                    instrument.Link(), "--confirm-with", c.command},
                   s.folder);
    EXPECT_EQ(cli.Wait(30000), 11) << cli.Err();
    EXPECT_NE(cli.Err().find(std::string("did not confirm step 1 of 1, U-E at 250 V (") + c.said +
                             "): the procedure is aborted"),
              std::string::npos)
        << cli.Err();
    EXPECT_EQ(Starts(s), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ProcedureConfirmRefused,
                         ::testing::Values(RefusingCommand{"ExitStatus", "exit 3", "exit 3"},
                                           RefusingCommand{"Signal", "kill -KILL $$",
                                                           "killed by SIGKILL"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LeftProcesses {
    const char* name;
    const char* command;       // writes the ids of its processes to $PIDS
    std::optional<int> signal; // sent to kesto-cli once they are all written
    int exit;
};

void PrintTo(const LeftProcesses& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureConfirmGroup : public ::testing::TestWithParam<LeftProcesses> {};

// Nothing that --confirm-with's command started outlives its answer or kesto-cli's ending,
// not even what ignores SIGTERM.
TEST_P(ProcedureConfirmGroup, LeavesNothingRunning) {
    const LeftProcesses& c = GetParam();
    TestFolder s;
    const std::string pids = s.folder + "/pids";
    SimulatorProcess instrument({"--log", s.log});
    CliProcess cli({"procedure", "run", WriteProcedure(s.dir, kPromptedStep), "--port",
                    instrument.Link(), "--confirm-with",
                    std::string("PIDS='") + pids + "'; " + c.command},
                   s.folder);
    if (c.signal) {
        ASSERT_TRUE(WaitFor([&] { return Lines(ReadText(pids)).size() >= 3; }, 20000)) << cli.Err();
        cli.Signal(*c.signal);
    }
    EXPECT_EQ(cli.Wait(30000), c.exit) << cli.Err();
    const std::vector<std::string> started = Lines(ReadText(pids));
    ASSERT_FALSE(started.empty()) << cli.Err();
    for (const std::string& pid : started)
        EXPECT_FALSE(Living(pid)) << "process " << pid;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProcedureConfirmGroup,
    ::testing::Values(LeftProcesses{"LeftBehindByAConfirmation",
                                    "sleep 300 & echo $! >> \"$PIDS\"; exit 0", std::nullopt, 0},
                      LeftProcesses{"WaitingAtATerminate",
                                    "echo $$ >> \"$PIDS\"; sleep 300 & echo $! >> \"$PIDS\"; "
                                    "sleep 300 & echo $! >> \"$PIDS\"; wait",
                                    SIGTERM, 143},
                      LeftProcesses{
                          "IgnoringTheTerminate",
                          "trap '' TERM; echo $$ >> \"$PIDS\"; sleep 300 & echo $! >> \"$PIDS\"; "
                          "sleep 300 & echo $! >> \"$PIDS\"; wait",
                          SIGTERM, 143}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
