// The window on an instrument that is testing already (started at its front panel, or left going
// by a program that died): START, and a procedure's first step, read the state first, say why
// they refuse, and send no start command.
#include "app/KestoDlg.h"
#include "app/ProcedureWindow.h"
#include "support/FakeServices.h"
#include "support/ProcedureText.h"
#include "support/SimulatorLog.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "support/WindowOnSimulator.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int kLimitMs = 30000;
constexpr const char* kTesting =
    "The instrument is testing; stop it with STOP. No start command was sent.";

class StartRefusedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(instrument.StartTestAtFrontPanel());
        ASSERT_TRUE(
            RunEventsUntil([&] { return CountOf(ReceivedLines(log), ":START") == 1; }, kLimitMs));
        ASSERT_TRUE(OpenWindowOnSimulator(dlg, instrument.Link(), dir.path() / "runs", kLimitMs));
    }

    // What the window sent since it opened the line.
    std::vector<std::string> SentByTheWindow() const {
        const std::vector<std::string> received = ReceivedLines(log);
        const std::ptrdiff_t opened = IndexOf(received, "*IDN?");
        return opened < 0 ? std::vector<std::string>{}
                          : std::vector<std::string>(received.begin() + opened, received.end());
    }

    // Nothing more goes out for a while once refused: the ticks go on, no start follows.
    void ExpectNoStartSent() {
        RunEventsUntil([] { return false; }, 1500);
        const std::vector<std::string> sent = SentByTheWindow();
        EXPECT_GE(CountOf(sent, ":STATE?"), 1);
        EXPECT_EQ(CountOf(sent, ":START"), 0);
        EXPECT_EQ(dlg.m_bMeasuring, 0);
        EXPECT_TRUE(dlg.m_pRuns->Runs().empty());
    }

    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    SimulatorProcess instrument{{"--log", log}};
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(StartRefusedWindowTest, StartSaysTheInstrumentIsTestingAndSendsNothingMore) {
    dlg.OnButtonStart();
    ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, kLimitMs));
    EXPECT_EQ(services.messages, std::vector<std::string>{kTesting});
    EXPECT_EQ(dlg.m_strState, "Test") << "the state shown is the instrument's";
    ExpectNoStartSent();
}

TEST_F(StartRefusedWindowTest, AProcedureEndsBeforeItsFirstStepSaysWhyAndSendsNoStart) {
    dlg.OpenProcedureWindow();
    ProcedureWindow* window = dlg.m_pProcedureWnd;
    ASSERT_NE(window, nullptr);
    const std::string path = (dir.path() / "procedure.toml").string();
    std::ofstream(path) << ProcedureText("one", {{"U-E", 500, "3s"}});
    ASSERT_TRUE(window->Choose(QString::fromStdString(path)));
    window->SetAssetId("M-9");
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::NotStopped);
    EXPECT_TRUE(window->Summary().startsWith("Not started")) << window->Summary().toStdString();
    EXPECT_EQ(window->Runner()->Outcomes().front().state, StepState::NotRun);
    RunEventsUntil([&] { return !services.messages.empty(); }, kLimitMs);
    EXPECT_EQ(services.messages, std::vector<std::string>{kTesting});
    ExpectNoStartSent();
}

} // namespace
