// The Test record of the window's runs, on the simulator: a record applies to the next run only
// unless it is kept, the line beside the Test panel's state (and the Trend window) names the
// asset and test of the run going on or says that the run stays in its journal, and a run that
// ended without an asset is filed afterwards only when the operator says so.
#include "app/KestoDlg.h"
#include "app/TrendWindow.h"
#include "engine/Clock.h"
#include "history/JournalFiles.h"
#include "history/RunArchiver.h"
#include "support/FakeServices.h"
#include "support/Screenshots.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "support/WindowOnSimulator.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRunLimitMs = 30000;

TestRecord RecordOf(const std::string& assetId, const std::string& description = {}) {
    TestRecord record;
    record.asset.id = assetId;
    record.asset.description = description;
    record.conditions.insulationC = 25;
    return record;
}

class RunRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetClocks() = RealClocks();
        ::setenv("KESTO_DATABASE", (dir.path() / "h.sqlite").c_str(), 1);
        ASSERT_TRUE(
            OpenWindowOnSimulator(dlg, instrument.Link(), dir.path() / "runs", kRunLimitMs));
        ASSERT_TRUE(dlg.m_pArchiver->StoreOpen());
    }
    void TearDown() override { ::unsetenv("KESTO_DATABASE"); }

    // The line as the operator reads it (its whole text: the label may be cut to its width).
    QString Line() const { return dlg.m_labelRunRecord->toolTip(); }
    std::size_t RecordsOfLastRun() const {
        const std::vector<::Run>& runs = dlg.m_pRuns->Runs();
        return runs.empty() ? 0 : runs.back().records.size();
    }
    // START, and the run going on with two readings taken.
    void Start() {
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
        dlg.OnButtonStart();
        ASSERT_TRUE(RunEventsUntil(
            [&] { return dlg.m_pRuns->IsRunning() && RecordsOfLastRun() >= 2; }, kRunLimitMs));
    }
    // STOP, and the run's end taken by the history (stored, or left in its journal); the
    // journal of the run.
    std::string Stop() {
        const std::string journal = dlg.m_pRuns->JournalPath();
        dlg.OnButtonStop();
        EXPECT_TRUE(RunEventsUntil(
            [&] { return dlg.m_pArchiver->LastStoredId() || dlg.m_bLastRunUnfiled; }, kRunLimitMs));
        return journal;
    }
    std::size_t TestsOf(const std::string& assetId) {
        return dlg.m_pArchiver->Store().Tests(assetId).size();
    }
    std::size_t AssetsStored() { return dlg.m_pArchiver->Store().FindAssets("").size(); }
    void Screenshot(const char* name) {
        EXPECT_TRUE(dlg.grab().save(ScreenshotDir() + u'/' + QLatin1String(name))) << name;
    }

    TempDir dir;
    SimulatorProcess instrument;
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(RunRecordTest, ARecordNotKeptFilesTheNextRunOnlyAndTheRunAfterItStaysInItsJournal) {
    EXPECT_EQ(Line(), "No asset: the next run stays in its journal");
    dlg.TakeTestRecord(RecordOf("M-1", "Pump motor"), false);
    EXPECT_EQ(Line(), "Next run: M-1 (Pump motor), Routine");

    Start();
    EXPECT_EQ(Line(), "This run: M-1 (Pump motor), Routine");
    dlg.OpenTrendWindow();
    EXPECT_EQ(dlg.m_pTrendWnd->RunRecordLabel()->text(), Line()) << "the Trend window names it";
    Screenshot("main-run-record-this-run.png");
    dlg.m_pTrendWnd->resize(1000, 560);
    dlg.m_pTrendWnd->UpdateNow();
    EXPECT_TRUE(dlg.m_pTrendWnd->grab().save(ScreenshotDir() + "/trend-run-record.png"));
    Stop();
    EXPECT_EQ(TestsOf("M-1"), 1u);
    EXPECT_EQ(Line(), "No asset: the next run stays in its journal");
    EXPECT_EQ(dlg.m_pTrendWnd->RunRecordLabel()->text(), Line());

    Start();
    EXPECT_EQ(Line(), "No asset: the run stays in its journal");
    Screenshot("main-run-record-no-asset.png");
    const std::string journal = Stop();
    EXPECT_FALSE(dlg.m_pArchiver->LastStoredId());
    EXPECT_EQ(TestsOf("M-1"), 1u) << "the second run is not filed under the first one's asset";
    EXPECT_EQ(AssetsStored(), 1u);
    EXPECT_FALSE(ReadTestFile(journal)) << "no record beside its journal: no import files it";
    EXPECT_GE(ReadJournal(journal).run->records.size(), 2u) << "its readings are in its journal";
}

TEST_F(RunRecordTest, AKeptRecordFilesEveryRunUntilItIsNoLongerKept) {
    dlg.TakeTestRecord(RecordOf("K-1"), true);
    EXPECT_EQ(Line(), "Kept for the next runs: K-1, Routine");
    Start();
    Stop();
    Start();
    EXPECT_EQ(Line(), "Kept for the next runs: K-1, Routine");
    Screenshot("main-run-record-kept.png");
    Stop();
    EXPECT_EQ(TestsOf("K-1"), 2u);
    EXPECT_EQ(Line(), "Kept for the next runs: K-1, Routine");

    // No longer kept: the next run is the last one filed under it.
    TestRecord record = dlg.m_runRecord.Next();
    dlg.TakeTestRecord(record, false);
    EXPECT_EQ(Line(), "Next run: K-1, Routine");
    Start();
    Stop();
    EXPECT_EQ(TestsOf("K-1"), 3u);
    EXPECT_EQ(Line(), "No asset: the next run stays in its journal");
}

// A record given after a run that ended without an asset files that run only when the operator
// says so; otherwise it waits for the next run, and the ended run stays in its journal.
TEST_F(RunRecordTest, ARunThatEndedWithoutAnAssetIsFiledOnlyWhenTheOperatorSaysSo) {
    struct Case {
        const char* name;
        bool answer;
        std::size_t filed; // tests of the asset afterwards
        const char* line;  // the line afterwards
    };
    const Case cases[] = {
        {"filed", true, 1, "No asset: the next run stays in its journal"},
        {"kept for the next run", false, 0, "Next run: A-2, Routine"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string asset = "A-" + std::to_string(++n);
        Start();
        const std::string journal = Stop();
        ASSERT_TRUE(dlg.m_bLastRunUnfiled);
        services.questions.clear();
        services.answerYes = c.answer;
        dlg.TakeTestRecord(RecordOf(asset), false);
        ASSERT_EQ(services.questions.size(), 1u);
        EXPECT_NE(services.questions[0].find(asset), std::string::npos) << services.questions[0];
        EXPECT_EQ(TestsOf(asset), c.filed);
        EXPECT_EQ(ReadTestFile(journal).has_value(), c.answer);
        EXPECT_EQ(Line(), c.line);
        dlg.m_runRecord = {};
    }
}

// A run going on takes a record given during it, at once; the window asks nothing.
TEST_F(RunRecordTest, ARecordGivenDuringARunFilesThatRun) {
    Start();
    EXPECT_EQ(Line(), "No asset: the run stays in its journal");
    dlg.TakeTestRecord(RecordOf("D-1"), false);
    EXPECT_EQ(Line(), "This run: D-1, Routine");
    ASSERT_TRUE(ReadTestFile(dlg.m_pRuns->JournalPath())) << "beside its journal at once";
    Stop();
    EXPECT_TRUE(services.questions.empty());
    EXPECT_EQ(TestsOf("D-1"), 1u);
    EXPECT_EQ(Line(), "No asset: the next run stays in its journal");
}

} // namespace
