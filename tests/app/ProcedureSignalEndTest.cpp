// The window ended by a signal (logout, kill, Ctrl+C in its terminal) during a procedure's
// step: the step is stopped, and the voltage and measure time found before the first step go
// back to the instrument before the line is given up.
#include "support/ProcedureText.h"
#include "support/ProcedureWindowOnSimulator.h"

namespace {

class ProcedureSignalEndTest : public ProcedureWindowOnSimulator {};

TEST_F(ProcedureSignalEndTest, StopsTheStepThenSendsBackTheSettingsFound) {
    Choose(ProcedureText("two", {{"U-E", 250, "30s"}, {"V-E", 1000, "30s"}}));
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_strState == "Test" && RecordsOfLastRun() >= 1; },
                               kLimitMs));
    dlg.EndOnSignal();
    EXPECT_FALSE(dlg.m_pCom->IsOpen()) << "the line is given up";
    // Every line sent is in the log once the simulator has read it.
    const auto sentBack = [&] {
        const std::vector<std::string> received = ReceivedLines(log);
        return IndexOf(received, ":MTIMER 60.00") > IndexOf(received, ":STOP");
    };
    ASSERT_TRUE(RunEventsUntil(sentBack, kLimitMs));
    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    EXPECT_GT(IndexOf(received, ":VOLTAGE 500"), IndexOf(received, ":STOP"));
    EXPECT_EQ(Received(":START"), 1) << "no next step";
    EXPECT_EQ(Received(":VOLTAGE 1000"), 0);
}

} // namespace
