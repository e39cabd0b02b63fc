// The Procedure window on the main window's connection to the simulator: steps run through the
// one engine (the Test panel shows them as any run), a prompt only once the instrument reported
// the stop state, each step stored as a measurement of one test, and Abort stopping at once.
#include "app/ProcedureWindow.h"
#include "app/KestoDlg.h"
#include "app/RunRecordPlan.h"
#include "engine/Clock.h"
#include "engine/SendKinds.h"
#include "history/RunArchiver.h"
#include "support/FakeServices.h"
#include "support/ProcedureText.h"
#include "support/ProcedureWindowOnSimulator.h"
#include "support/Screenshots.h"
#include "support/SimulatorLog.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "support/WindowOnSimulator.h"

#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ProcedureWindowTest = ProcedureWindowOnSimulator;

TEST_F(ProcedureWindowTest, RunsTheStepsThroughTheMainWindowAndAsksOnlyAfterTheStopState) {
    Choose(ProcedureText(
        "two-phases",
        {{"U-E", 250, "5s"},
         {"V-E", 500, "3s", "Move the line lead to V. Earth U and W with the frame."}}));
    window->SetAssetId("M-9");
    window->resize(1000, 560);
    window->show();
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return RecordsOfLastRun() >= 4; }, kLimitMs));
    EXPECT_EQ(StateShown(0), "testing");
    EXPECT_EQ(StateShown(1), "waiting");
    window->grab().save(ScreenshotDir() + "/procedure-window-step.png");

    ASSERT_TRUE(RunEventsUntil([&] { return window->Prompt() != nullptr; }, kLimitMs));
    EXPECT_EQ(dlg.m_strState, "Stop") << "a prompt only once the stop state was read";
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(CountOf(ReceivedLines(log), ":START"), 1);
    EXPECT_EQ(StateShown(0), "done");
    EXPECT_EQ(StateShown(1), "asking");
    const QList<QLabel*> labels = window->Prompt()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == "Instrument: Stop"; }));
    window->Prompt()->grab().save(ScreenshotDir() + "/procedure-prompt.png");
    // Nothing starts while the prompt is unanswered.
    RunEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(CountOf(ReceivedLines(log), ":START"), 1);

    window->AnswerPrompt(true);
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Completed);
    EXPECT_EQ(StateShown(1), "done");
    EXPECT_TRUE(window->Summary().startsWith("Completed.")) << window->Summary().toStdString();
    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_EQ(CountOf(received, ":START"), 2);
    EXPECT_EQ(CountOf(received, ":VOLTAGE 500"), 1);
    // The Test panel shows both runs as it shows any.
    EXPECT_EQ(dlg.m_pRuns->Runs().size(), 2u);
    EXPECT_NE(dlg.m_strTestText.find("    1,"), std::string::npos);
    // Each step a measurement of one test of the asset, once the store has had its turn.
    RunEventsUntil([] { return false; }, 200);
    if (dlg.m_pArchiver->StoreOpen()) {
        const std::vector<StoredTest> tests = dlg.m_pArchiver->Store().Tests("M-9");
        ASSERT_EQ(tests.size(), 2u);
        ASSERT_TRUE(tests[0].place && tests[1].place);
        EXPECT_EQ(tests[0].place->testKey, tests[1].place->testKey);
        EXPECT_EQ(tests[1].place->point, "V-E");
        EXPECT_FALSE(dlg.m_runRecord.HasRecord())
            << "the main window's next run is no measurement of the procedure";
        EXPECT_EQ(dlg.m_labelRunRecord->toolTip(), "No asset: the next run stays in its journal");
    }
}

TEST_F(ProcedureWindowTest, AbortStopsTheStepAtOnce) {
    Choose(ProcedureText("long", {{"U-E", 1000, "10m"}, {"V-E", 1000, "10m"}}));
    window->resize(1000, 560);
    window->show();
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return RecordsOfLastRun() >= 2; }, kLimitMs));
    const std::size_t before = ReceivedLines(log).size();
    window->Abort();
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    const std::vector<std::string> received = ReceivedLines(log);
    const auto stop = std::find(received.begin(), received.end(), ":STOP");
    ASSERT_NE(stop, received.end());
    // Only what was already on its way comes before it.
    EXPECT_LE(stop - received.begin(), static_cast<std::ptrdiff_t>(before) + 2);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Aborted);
    EXPECT_EQ(StateShown(1), "not run");
    // Never a pass without V-E, whatever U-E came to.
    EXPECT_TRUE(window->Summary().contains("Verdict: incomplete; not measured: V-E (step 2)."))
        << window->Summary().toStdString();
    window->grab().save(ScreenshotDir() + "/procedure-window-incomplete.png");
}

} // namespace

namespace {

// The program ending between two steps (the window closed once the first step is over, its
// records unsaved): the ticks that run on while the program ends start no next step.
TEST_F(ProcedureWindowTest, TheProgramEndingStartsNoNextStep) {
    Choose(ProcedureText("two", {{"U-E", 500, "2s"}, {"V-E", 500, "2s"}}));
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil(
        [&] { return window->Runner()->Outcomes()[0].state == StepState::Done; }, kLimitMs));
    services.answerYes = true; // exit though the records are not saved
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    RunEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(CountOf(ReceivedLines(log), ":START"), 1);
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Aborted);
}

// A step without a duration whose interval leaves fewer than two readings in the measure time
// the window read back (60 s): refused before anything is sent, and the window says why.
TEST_F(ProcedureWindowTest, AStepTheMeasureTimeCannotTimeIsRefusedBeforeAnythingIsSent) {
    Choose("name = \"untimed\"\n[[step]]\npoint = \"U-E\"\nvoltage = 1000\ninterval = 40\n");
    const std::size_t linesBefore = ReceivedLines(log).size();
    window->resize(1000, 400);
    window->show();
    window->Start();
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::NoMeasureTime);
    EXPECT_TRUE(window->Summary().startsWith("Not started: a step has no duration"))
        << window->Summary().toStdString();
    EXPECT_EQ(StateShown(0), "not run");
    EXPECT_EQ(ReceivedLines(log).size(), linesBefore) << "nothing sent";
    window->grab().save(ScreenshotDir() + "/procedure-window-no-measure-time.png");
}

} // namespace

namespace {

// The record a procedure's steps are filed under: the one the main window was given for that
// asset, else that of the asset's last test in the history, else, for a new asset, an empty one:
// never what the main window holds of another asset.
struct ProcedureRecordCase {
    const char* name;
    const char* asset;
    const char* description;           // of the record the steps are filed under
    std::optional<double> insulationC; // likewise
    const char* notes;                 // likewise
    bool windowRecordLeft;             // the main window's record still waits for its run
};

void PrintTo(const ProcedureRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureRecordTest : public ProcedureWindowTest,
                            public ::testing::WithParamInterface<ProcedureRecordCase> {};

TEST_P(ProcedureRecordTest, TheStepsTakeTheRecordOfTheirOwnAssetOnly) {
    const ProcedureRecordCase& c = GetParam();
    ASSERT_TRUE(dlg.m_pArchiver->StoreOpen());
    HistoryStore& store = dlg.m_pArchiver->Store();
    // An asset the history knows, from a test of its own.
    TestRecord known;
    known.asset.id = "PR-KNOWN";
    known.asset.description = "Cooling fan";
    known.conditions.insulationC = 31;
    known.conditions.notes = "Bearings replaced";
    if (!store.FindAsset(known.asset.id)) {
        TestRun run;
        run.runKey = "procedure-record-known";
        run.instrument = "ST5520_000123";
        for (int n = 1; n <= 2; ++n)
            run.records.push_back({n, n * 1.0, 0, 1e9, "1.000E+09", 500});
        ASSERT_TRUE(store.StoreTest(known, run, 20));
    }
    // What the main window was given for its next run: another asset, filled in.
    TestRecord given;
    given.asset.id = "PR-GIVEN";
    given.asset.description = "Pump motor";
    given.asset.location = "Hall 1";
    given.asset.ratedKv = 6.6;
    given.conditions.insulationC = 40;
    given.conditions.notes = "Rewound";
    dlg.TakeTestRecord(given, false);

    Choose(ProcedureText("one", {{"U-E", 250, "10s"}}));
    window->SetAssetId(QString::fromLatin1(c.asset));
    ASSERT_TRUE(window->Start());
    const TestRecord& record = window->Record();
    EXPECT_EQ(record.asset.id, c.asset);
    EXPECT_EQ(record.asset.description, c.description);
    EXPECT_EQ(record.conditions.insulationC, c.insulationC);
    EXPECT_EQ(record.conditions.notes, c.notes);
    EXPECT_EQ(dlg.m_runRecord.HasRecord(), c.windowRecordLeft);
    ASSERT_TRUE(RunEventsUntil([&] { return RecordsOfLastRun() >= 1; }, kLimitMs));
    window->Abort();
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));

    // The step is stored under that record, the asset with it.
    ASSERT_TRUE(
        RunEventsUntil([&] { return dlg.m_pArchiver->LastStoredId().has_value(); }, kLimitMs));
    const std::optional<StoredTest> step = store.Test(*dlg.m_pArchiver->LastStoredId());
    ASSERT_TRUE(step && step->place);
    EXPECT_EQ(step->assetId, c.asset);
    EXPECT_EQ(step->conditions.insulationC, c.insulationC);
    EXPECT_EQ(step->conditions.notes, c.notes);
    const std::optional<Asset> asset = store.FindAsset(c.asset);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->description, c.description);
    if (std::string(c.asset) != given.asset.id) {
        EXPECT_TRUE(asset->location.empty() && !asset->ratedKv) << "nothing of another asset";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, ProcedureRecordTest,
    ::testing::Values(ProcedureRecordCase{"TheWindowsRecordForTheAsset", "PR-GIVEN", "Pump motor",
                                          40, "Rewound", false},
                      ProcedureRecordCase{"AKnownAssetsLastTest", "PR-KNOWN", "Cooling fan", 31,
                                          "Bearings replaced", true},
                      ProcedureRecordCase{"ANewAssetStartsEmpty", "PR-NEW", "", std::nullopt, "",
                                          true}),
    [](const ::testing::TestParamInfo<ProcedureRecordCase>& info) { return info.param.name; });

} // namespace
