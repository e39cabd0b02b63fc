// The procedure runner on a session of its own against the simulator: Abort mid-step.
#include "engine/ProcedureRunner.h"
#include "CliProcess.h"
#include "cli/CliSession.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLimitMs = 30000;

// Abort during a step's test sends the stop command at once, starts nothing more, and sends
// back the voltage and measure time the procedure found.
TEST(ProcedureRunner, AbortMidStepStopsTheTestAtOnce) {
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    SimulatorProcess instrument({"--log", log});
    CliSession session(instrument.Link(), "9600");
    ASSERT_TRUE(session.Open());
    ASSERT_EQ(session.AwaitReadBack(), CliSession::Outcome::Done);
    SessionState& state = session.State();
    state.m_pRuns->SetJournalFolder(dir.path().string());
    const std::string foundVoltage = state.m_strVoltage;

    Procedure procedure{"two", "", {}};
    procedure.steps.push_back({"U-E", 1000, 600, 1, ""});
    procedure.steps.push_back({"V-E", 1000, 600, 1, ""});
    ProcedureRunner runner(procedure, session.Engine(), state);
    session.OnEachTick([&] { runner.Tick(); });
    session.SetOnEvent([&](EngineEvent event) { runner.OnEngineEvent(event); });
    runner.Begin();
    ASSERT_EQ(session.Await(
                  [&] {
                      return !state.m_pRuns->Runs().empty() &&
                             state.m_pRuns->Runs().back().records.size() >= 2;
                  },
                  kLimitMs),
              CliSession::Outcome::Done);
    const std::size_t linesBefore = ReceivedLines(log).size();
    runner.Abort();
    ASSERT_EQ(session.Await([&] { return runner.Over(); }, kLimitMs), CliSession::Outcome::Done);

    EXPECT_EQ(runner.End(), ProcedureEnd::Aborted);
    EXPECT_EQ(runner.Outcomes()[0].state, StepState::EndedEarly);
    EXPECT_EQ(runner.Outcomes()[1].state, StepState::NotRun);
    const std::vector<std::string> received = ReceivedLines(log);
    // Only what was already on its way to the simulator comes before the stop.
    const std::ptrdiff_t stop = IndexOf(received, ":STOP");
    EXPECT_GE(stop, static_cast<std::ptrdiff_t>(linesBefore));
    EXPECT_LE(stop, static_cast<std::ptrdiff_t>(linesBefore) + 2);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_GT(IndexOf(received, ":VOLTAGE " + foundVoltage), IndexOf(received, ":STOP"));
    EXPECT_EQ(state.m_strVoltage, foundVoltage);
}

} // namespace
