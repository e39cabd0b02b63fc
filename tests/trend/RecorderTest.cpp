// The runs as the controller records them while it runs them: records, gaps, voltages, run
// boundaries, and the journal beside them.
#include "engine/JournalLock.h"
#include "engine/RunCsv.h"
#include "faults/RunFixture.h"
#include "files/FileTestSupport.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RecorderTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        dlg.m_pRuns->SetJournalFolder((dir.path() / "runs").string());
    }

    // Ticks 100 ms apart on both clocks; the instrument answers, except a result reply that
    // `loseResults` drops.
    void Seconds(int seconds, bool loseResults = false) {
        for (int tick = 0; tick < seconds * kTicksPerSecond; ++tick) {
            services.monotonic += 100ms;
            services.wallClock += 100ms;
            dlg.OnTimer(1);
            std::string answers = Answers(WireNow());
            if (loseResults) {
                const std::size_t lost = answers.find(result + "\r\n");
                if (lost != std::string::npos)
                    answers.erase(lost, result.size() + 2);
            }
            if (!answers.empty())
                peer.deliver(answers);
        }
    }

    void EndRun() {
        state = "0";
        Seconds(1);
        ASSERT_FALSE(dlg.m_bMeasuring);
        state = "1";
    }

    const std::vector<::Run>& Runs() const { return dlg.m_pRuns->Runs(); }

    TempDir dir;
};

TEST_F(RecorderTest, RecordsResultsGapsAndVoltagesOnTheMonotonicClock) {
    services.monotonic = 1000s; // START is what counts, not the clock's own start
    StartRun();
    Seconds(3);
    result = "OVER";
    Seconds(1);
    result = "3.000E+09";
    Seconds(1, true);
    Seconds(1);
    EndRun();

    ASSERT_EQ(Runs().size(), 1u);
    const ::Run& run = Runs().front();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.instrument, dlg.m_strDeviceId);
    ASSERT_EQ(run.records.size(), 6u);
    struct Expected {
        int number;
        double seconds;
        std::optional<double> ohms;
        const char* text;
        RecordGap gap;
    };
    const Expected expected[] = {
        {1, 1, 2.5e9, "2.500E+09", RecordGap::None},
        {2, 2, 2.5e9, "2.500E+09", RecordGap::None},
        {3, 3, 2.5e9, "2.500E+09", RecordGap::None},
        {4, 4, {}, "OVER", RecordGap::Unreadable},
        {5, 5, {}, "", RecordGap::Lost},
        {6, 6, 3e9, "3.000E+09", RecordGap::None},
    };
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        const RunRecord& record = run.records[n];
        EXPECT_EQ(record.number, expected[n].number);
        EXPECT_DOUBLE_EQ(record.seconds, expected[n].seconds);
        EXPECT_EQ(record.ohms, expected[n].ohms);
        EXPECT_EQ(record.text, expected[n].text);
        EXPECT_EQ(record.gap, expected[n].gap);
        EXPECT_EQ(record.wallMs, 1625303107000 + static_cast<std::int64_t>(record.seconds * 1000));
        EXPECT_EQ(record.volts, 500.0);
    }
    // A voltage a second, asked at tick 5 of each and taken in at tick 6.
    ASSERT_GE(run.volts.size(), 6u);
    EXPECT_DOUBLE_EQ(run.volts.front().seconds, 0.6);
    EXPECT_EQ(run.volts.front().volts, 500.0);

    // The Test panel lists the readings only; the journal holds every row.
    EXPECT_EQ(RecordLines(dlg), 4);
    std::string rows = RunJournal::KeyLine(dlg.m_pRuns->RunKey()) + CsvHeader();
    for (const RunRecord& record : run.records)
        rows += CsvRow(record, run.id);
    EXPECT_EQ(ReadBytes(dlg.m_pRuns->JournalPath()), rows);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(RecorderTest, SuccessiveRunsStayApartUntilClear) {
    StartRun();
    Seconds(2);
    EndRun();
    const std::string firstJournal = dlg.m_pRuns->JournalPath();
    PressPollingStart();
    Seconds(3);
    EndRun();

    ASSERT_EQ(Runs().size(), 2u);
    EXPECT_EQ(Runs()[0].id, 1);
    EXPECT_EQ(Runs()[1].id, 2);
    EXPECT_EQ(Runs()[0].records.size(), 2u);
    EXPECT_EQ(Runs()[1].records.size(), 3u);
    EXPECT_EQ(Runs()[1].records.front().number, 1);
    EXPECT_DOUBLE_EQ(Runs()[1].records.front().seconds, 1.0);
    EXPECT_NE(dlg.m_pRuns->JournalPath(), firstJournal);
    EXPECT_NE(ReadBytes(firstJournal), ReadBytes(dlg.m_pRuns->JournalPath()));

    dlg.OnButtonClear();
    EXPECT_TRUE(Runs().empty());
    // The journals stay: they are the record of what was measured.
    EXPECT_FALSE(ReadBytes(firstJournal).empty());
}

TEST_F(RecorderTest, LimitsInForceAtStartAreKept) {
    dlg.m_strUpper = "2000.00";
    dlg.m_strLower = "0.0";
    dlg.UpdateData(false);
    StartRun();
    EXPECT_EQ(Runs().back().upperOhms, 2e9);
    EXPECT_EQ(Runs().back().lowerOhms, std::nullopt);
}

TEST_F(RecorderTest, AJournalThatCannotBeWrittenSaysSoOncePerRunAndTheRunGoesOn) {
    std::ofstream(dir.path() / "plain") << "x";
    dlg.m_pRuns->SetJournalFolder((dir.path() / "plain" / "runs").string());
    StartRun();
    Seconds(3);
    // The third reply is taken in by the next tick. (Counted before the events below, which
    // may bring a tick of the window's own timer on a busy machine.)
    EXPECT_EQ(RecordLines(dlg), 2);
    EXPECT_EQ(Runs().back().records.size(), 2u);
    // Told after the tick, never inside it.
    EXPECT_TRUE(services.messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages.front().find("journal"), std::string::npos);
    EXPECT_TRUE(dlg.m_bMeasuring);
    Seconds(2);
    EndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(services.messages.size(), 1u);

    PressPollingStart();
    Seconds(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(services.messages.size(), 2u);
}

TEST_F(RecorderTest, ARunTakenUpAfterItsLineCameBackKeepsTheMissedResultsAsLost) {
    StartRun();
    Seconds(3);
    dlg.m_engine.DropConnection(Drop::LineLost);
    ASSERT_FALSE(dlg.m_bMeasuring);
    ASSERT_TRUE(Runs().back().finished);
    EXPECT_FALSE(dlg.m_engine.ResumeRun()) << "the line is still away";
    // Four seconds away, then the same line open again and the instrument still testing.
    services.monotonic += 4s;
    services.wallClock += 4s;
    ASSERT_TRUE(dlg.m_engine.OpenConnection());
    dlg.m_nReadbackStep = ReadbackStep::Over;
    WireNow();
    ASSERT_TRUE(dlg.m_engine.ResumeRun());
    EXPECT_FALSE(dlg.m_engine.ResumeRun()) << "a run going on is not taken up twice";
    EXPECT_TRUE(dlg.m_bMeasuring);
    EXPECT_EQ(WireNow(), "") << "nothing is sent to take a run up, START least of all";
    Seconds(2);
    EndRun();

    ASSERT_EQ(Runs().size(), 1u);
    const ::Run& run = Runs().front();
    EXPECT_TRUE(run.finished);
    // Numbers go on from where the line went, each at its own second; the third poll's reply
    // never came, and those due while the line was away are lost too.
    std::vector<std::tuple<int, double, RecordGap>> got;
    for (const RunRecord& record : run.records)
        got.emplace_back(record.number, record.seconds, record.gap);
    const std::vector<std::tuple<int, double, RecordGap>> expected = {
        {1, 1, RecordGap::None}, {2, 2, RecordGap::None}, {3, 3, RecordGap::Lost},
        {4, 4, RecordGap::Lost}, {5, 5, RecordGap::Lost}, {6, 6, RecordGap::Lost},
        {7, 7, RecordGap::Lost}, {8, 8, RecordGap::None}, {9, 9, RecordGap::None},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(run.records[4].wallMs, run.startWallMs + 5000);
    EXPECT_EQ(run.records[4].volts, std::nullopt) << "no voltage is known for the time away";
    // One journal for the whole run, every row in it.
    std::string rows = RunJournal::KeyLine(dlg.m_pRuns->RunKey()) + CsvHeader();
    for (const RunRecord& record : run.records)
        rows += CsvRow(record, run.id);
    EXPECT_EQ(ReadBytes(dlg.m_pRuns->JournalPath()), rows);
}

// What is removed under the run's journal while it goes on: the file itself, or the folder with
// it (the data folder deleted, say). Either way the journal is written anew at its place with
// every row and its key, and owned again, so that the run is kept should it not be stored.
struct JournalRemoval {
    const char* name;
    bool folder;
};

void PrintTo(const JournalRemoval& removal, std::ostream* out) {
    *out << removal.name;
}

class RemovedJournal : public RecorderTest, public testing::WithParamInterface<JournalRemoval> {};

TEST_P(RemovedJournal, IsWrittenAnewWithEveryRowAtItsPlace) {
    StartRun();
    Seconds(2);
    const std::string journal = dlg.m_pRuns->JournalPath();
    const fs::path removed =
        GetParam().folder ? fs::path(journal).parent_path() : fs::path(journal);
    fs::remove_all(removed);
    Seconds(2);
    EXPECT_TRUE(HoldJournal(journal, JournalHold::Importer).busy) << "owned again";
    EndRun();

    const ::Run& run = Runs().back();
    ASSERT_EQ(run.records.size(), 4u);
    std::string rows = RunJournal::KeyLine(dlg.m_pRuns->RunKey()) + CsvHeader();
    for (const RunRecord& record : run.records)
        rows += CsvRow(record, run.id);
    EXPECT_EQ(dlg.m_pRuns->JournalPath(), journal);
    EXPECT_EQ(ReadBytes(journal), rows);
    QCoreApplication::processEvents();
    EXPECT_TRUE(services.messages.empty()) << "nothing was lost";
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovedJournal,
                         testing::Values(JournalRemoval{"TheFile", false},
                                         JournalRemoval{"ItsFolder", true}),
                         [](const testing::TestParamInfo<JournalRemoval>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RecorderTest, PollingOffRecordsNothing) {
    Connect();
    dlg.m_nReadbackStep = 30;
    PressStart();
    Seconds(3);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_TRUE(Runs().front().records.empty());
    EXPECT_FALSE(Runs().front().volts.empty());
}

} // namespace
