// A 12-minute run at interval 1 against the simulator program on its line-stepped clock, ticks
// delivered directly: the figures match the simulator's insulation model, and the Trend window
// changes nothing of what goes on the line, into the Test panel or into the SAVE file; nor does
// keeping the run in the history as a test of an asset, whose report then states its figures.
#include "app/KestoDlg.h"
#include "app/StoredReports.h"
#include "app/TrendWindow.h"
#include "engine/OhmsText.h"
#include "history/RunArchiver.h"
#include "sim/Insulation.h"
#include "support/FakeServices.h"
#include "support/PdfReading.h"
#include "support/Screenshots.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int kTicksPerSecond = 10;
constexpr int kRunSeconds = 720;
constexpr int kReadbackOver = 23;

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// What one run leaves behind.
struct Outcome {
    std::string panel;
    std::string saved;
    std::string received; // the simulator's --log
    RunFigures figures;
    std::size_t records = 0;
};

// The controller and the simulator in lock step: after every tick that asks the instrument
// something, the answer is awaited before the next tick, so the line is idle at each tick, the
// simulator's clock moves 100 ms per tick exactly as the test's clocks do, and two runs are the
// same to the byte.
class LockStepRun {
public:
    // With a record, the run is a test of its asset.
    LockStepRun(bool withTrendWindow, std::optional<TestRecord> record = std::nullopt)
        : m_log((m_dir.path() / "received.log").string()),
          m_simulator({"--step-clock", "100", "--log", m_log}), m_withWindow(withTrendWindow),
          m_record(std::move(record)) {
        m_dlg.Create();
        m_dlg.m_pRuns->SetJournalFolder((m_dir.path() / "runs").string());
        m_probe = ::open(m_simulator.Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~LockStepRun() {
        if (m_probe >= 0)
            ::close(m_probe);
    }

    CKestoDlg& Dialog() { return m_dlg; }

    Outcome Run() {
        Outcome outcome;
        if (m_record)
            m_dlg.TakeTestRecord(*m_record, false);
        m_dlg.m_strPort = m_simulator.Link();
        m_dlg.OnButtonOpen();
        EXPECT_TRUE(m_dlg.m_pCom->IsOpen());
        // Ticks come from the test only: the real timer would add ticks of its own.
        m_dlg.KillTimer(1);
        // The read-back chain: one query a tick, each answered before the next.
        for (int n = 0; n < 2 * kReadbackOver && m_dlg.m_nReadbackStep < kReadbackOver; ++n)
            Tick(true);
        EXPECT_EQ(m_dlg.m_strDeviceId, "ST5520_000123");
        std::string measureTime = ":MTIMER 720";
        m_dlg.m_engine.SendCommand(measureTime, 0);
        m_dlg.CheckDlgButton(1047, 1); // interval polling on
        if (m_withWindow)
            m_dlg.OpenTrendWindow();
        m_dlg.OnButtonStart();
        // The state is read first: its reply, and the tick that sends the start command.
        AwaitAnswer();
        Tick(false);
        EXPECT_TRUE(m_dlg.m_bMeasuring);
        // The test, about a second of discharge, and the state poll that reads the end.
        const int most = (kRunSeconds + 5) * kTicksPerSecond;
        for (int n = 0; n < most && m_dlg.m_bMeasuring; ++n) {
            const int tickInSecond = (m_dlg.m_nTicks + 1) % kTicksPerSecond;
            Tick(tickInSecond == 3 || tickInSecond == 5 || tickInSecond == 0);
        }
        EXPECT_FALSE(m_dlg.m_bMeasuring) << "the run did not end";
        // The history takes the run once the tick that ended it is over.
        QCoreApplication::processEvents();

        const std::string saved = (m_dir.path() / "saved.txt").string();
        m_services.fileAnswers.push_back(saved);
        m_dlg.OnButtonSave();
        outcome.panel = m_dlg.m_strTestText;
        outcome.saved = ReadAll(saved);
        outcome.received = ReadAll(m_log);
        const auto& runs = m_dlg.m_pRuns->Runs();
        if (!runs.empty()) {
            outcome.figures = runs.back().Figures();
            outcome.records = runs.back().records.size();
        }
        EXPECT_TRUE(m_services.messages.empty());
        return outcome;
    }

private:
    // 100 ms on every clock, the tick, the window's events; then, when the tick asked
    // something, the answer.
    void Tick(bool awaitAnswer) {
        m_services.monotonic += 100ms;
        m_services.wallClock += 100ms;
        const QDateTime wall =
            QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               m_services.wallClock.time_since_epoch())
                                               .count());
        m_services.now = {wall.date().year(), wall.date().month(),  wall.date().day(),
                          wall.time().hour(), wall.time().minute(), wall.time().second()};
        QCoreApplication::processEvents();
        m_dlg.OnTimer(1);
        if (awaitAnswer)
            AwaitAnswer();
    }

    void AwaitAnswer() const {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int waiting = 0;
        while ((::ioctl(m_probe, FIONREAD, &waiting) != 0 || waiting == 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50us);
    }

    TempDir m_dir;
    std::string m_log;
    SimulatorProcess m_simulator;
    bool m_withWindow;
    std::optional<TestRecord> m_record;
    FakeServices m_services;
    CKestoDlg m_dlg;
    int m_probe = -1;
};

TEST(TwelveMinuteRun, FiguresFollowTheModelAndNeitherTheWindowNorTheHistoryChangesAByte) {
    Outcome plain;
    {
        LockStepRun run(false);
        plain = run.Run();
        EXPECT_FALSE(run.Dialog().m_pTrendWnd);
    }
    Outcome watched;
    TestRecord record;
    record.asset.id = "M-101 \"pump\"";
    record.asset.winding = WindingType::FormWoundAc;
    record.asset.insulationClass = InsulationClass::F;
    record.conditions.insulationC = 30; // K = 0.5
    {
        LockStepRun run(true, record);
        watched = run.Run();
        TrendWindow* window = run.Dialog().m_pTrendWnd;
        ASSERT_TRUE(window);
        EXPECT_GT(window->ReplotCount(), 0);
        window->UpdateNow();
        EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/trend-12-minute-run.png"));

        // Stored as a test of the asset, and reported: the report states the asset, R at 1 min
        // corrected to 40 °C and the PI.
        RunArchiver& archiver = *run.Dialog().m_pArchiver;
        ASSERT_TRUE(archiver.LastStoredId());
        const std::optional<StoredTest> test = archiver.Store().Test(*archiver.LastStoredId());
        ASSERT_TRUE(test && test->figures.r1minCorrected && test->figures.pi);
        EXPECT_DOUBLE_EQ(*test->figures.r1minCorrected, *test->figures.r1min * 0.5);
        const std::string pdf = (ScreenshotDir() + "/twelve-minute-run-report.pdf").toStdString();
        ASSERT_EQ(WriteStoredTestReport(archiver.Store(), test->id, HistorySettings{}, pdf),
                  ReportOutcome::Written);
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("M-101 \"pump\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(OhmsText(*test->figures.r1minCorrected))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(*test->figures.pi, 'f', 2)))
            << text.toStdString();
        const int pages = PdfPageCount(pdf);
        EXPECT_GE(pages, 1);
        std::printf("report of the 12-minute run: %d pages\n", pages);
        PdfPagesAsPng(pdf, ScreenshotDir(), QStringLiteral("twelve-minute-run-report"));
    }

    // A record a second for 12 minutes, and one more during the discharge.
    EXPECT_EQ(std::count(plain.panel.begin(), plain.panel.end(), '\n'), kRunSeconds + 1);
    EXPECT_GE(plain.records, static_cast<std::size_t>(kRunSeconds + 1));
    EXPECT_EQ(watched.panel, plain.panel);
    EXPECT_EQ(watched.saved, plain.saved);
    EXPECT_EQ(watched.received, plain.received);
    EXPECT_GT(plain.received.size(), 7200u * 2);

    const double dar = sim::InsulationOhms(60) / sim::InsulationOhms(30);
    const double pi = sim::InsulationOhms(600) / sim::InsulationOhms(60);
    for (const Outcome* outcome : {&plain, &watched}) {
        ASSERT_TRUE(outcome->figures.dar && outcome->figures.pi);
        EXPECT_NEAR(*outcome->figures.dar / dar, 1, 0.01);
        EXPECT_NEAR(*outcome->figures.pi / pi, 1, 0.01);
        std::printf("DAR %.4f (model %.4f), PI %.4f (model %.4f)\n", *outcome->figures.dar, dar,
                    *outcome->figures.pi, pi);
    }
}

} // namespace
