// The Trend window as the operator meets it: opened from the main window, its table, its
// overlays, its exports, and how often it draws.
#include "app/TrendWindow.h"
#include "app/KestoDlg.h"
#include "app/TrendSettings.h"
#include "engine/RunCsv.h"
#include "engine/SendKinds.h"
#include "files/FileTestSupport.h"
#include "sim/Insulation.h"
#include "support/FakeServices.h"
#include "support/PseudoTerminal.h"
#include "support/Screenshots.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class TrendWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.Create();
        dlg.m_pRuns->SetJournalFolder((dir.path() / "runs").string());
    }

    // A run fed to the recorder as the controller would, on the fake clocks: a reading every
    // `interval` seconds up to `seconds`, OVER where `over` says so, 500 V throughout.
    void FeedRun(int interval, int seconds, const std::function<double(double)>& ohms,
                 const std::set<int>& over = {}, std::optional<double> upper = {}) {
        RunRecorder& runs = *dlg.m_pRuns;
        runs.Begin({.instrument = "ST5520_000123",
                    .interval = interval,
                    .upperOhms = upper,
                    .lowerOhms = {}});
        const auto start = services.monotonic;
        int number = 0;
        for (int t = 1; t <= seconds; ++t) {
            services.monotonic = start + std::chrono::seconds(t);
            services.wallClock += 1s;
            runs.VoltageTaken(t < 2 ? 250.0 : 500.0);
            if (t % interval != 0)
                continue;
            runs.ResultAsked(++number);
            if (over.count(t))
                runs.ResultTaken(number, "OVER", false);
            else
                runs.ResultTaken(number, Format(ohms(t)), true);
        }
        runs.End();
    }

    static std::string Format(double ohms) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3E", ohms);
        return text;
    }

    TrendWindow& Window() {
        dlg.OpenTrendWindow();
        EXPECT_TRUE(dlg.m_pTrendWnd);
        dlg.m_pTrendWnd->UpdateNow();
        return *dlg.m_pTrendWnd;
    }

    QString Cell(TrendWindow::Row row, int column) {
        return Window().Figures()->item(row, column)->text();
    }

    TempDir dir;
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(TrendWindowTest, OpensFromItsButtonAndItsShortcutWithoutMovingAnyControl) {
    dlg.show();
    ASSERT_TRUE(dlg.m_btnTrend);
    const QRect button = dlg.m_btnTrend->geometry();
    EXPECT_TRUE(dlg.rect().contains(button));
    for (QWidget* child : dlg.findChildren<QWidget*>()) {
        if (child == dlg.m_btnTrend || child->parentWidget() != &dlg || !child->isVisible())
            continue;
        // Group boxes frame whole columns; the button lies in the gap between them.
        EXPECT_FALSE(child->geometry().intersects(button))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    EXPECT_FALSE(dlg.m_pTrendWnd);
    dlg.m_btnTrend->click();
    ASSERT_TRUE(dlg.m_pTrendWnd);
    EXPECT_TRUE(dlg.m_pTrendWnd->isVisible());
    EXPECT_FALSE(dlg.m_pTrendWnd->isModal());
    EXPECT_TRUE(dlg.m_pTrendWnd->isWindow());
    dlg.m_pTrendWnd->hide();

    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(dlg.m_pTrendWnd->isVisible());
}

TEST_F(TrendWindowTest, ShowsItselfAtStartOnceTheOperatorAskedForIt) {
    // The settings live in the test's own folder, never in the user's.
    const QString file = QSettings(QStringLiteral("Kesto"), QStringLiteral("Kesto")).fileName();
    EXPECT_TRUE(file.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))))
        << file.toStdString();

    // START on an instrument in the stop state: the state asked and answered, the start sent.
    PseudoTerminal peer;
    dlg.m_strPort = peer.slavePath();
    dlg.OnButtonOpen();
    dlg.m_nReadbackStep = ReadbackStep::Over;
    const auto answered = [&](void (CKestoDlg::*press)()) {
        (dlg.*press)();
        peer.deliver("0\r\n");
        dlg.OnTimer(1);
    };
    trend_settings::SetShowAtStart(false);
    answered(&CKestoDlg::OnButtonStart);
    ASSERT_TRUE(dlg.m_bMeasuring);
    EXPECT_FALSE(dlg.m_pTrendWnd);
    answered(&CKestoDlg::OnButtonStop);
    ASSERT_FALSE(dlg.m_bMeasuring);

    Window().findChild<QCheckBox*>()->setChecked(true); // the first box: open at START
    EXPECT_TRUE(trend_settings::ShowAtStart());
    dlg.m_pTrendWnd->close();
    answered(&CKestoDlg::OnButtonStart);
    EXPECT_TRUE(dlg.m_pTrendWnd->isVisible());
    trend_settings::SetShowAtStart(false);
}

TEST_F(TrendWindowTest, TableOfTheModelRunGraded) {
    FeedRun(1, 720, sim::InsulationOhms);
    EXPECT_EQ(Cell(TrendWindow::RowR60, 0), "4.07 GΩ");
    EXPECT_EQ(Cell(TrendWindow::RowR600, 0), "9.60 GΩ");
    EXPECT_EQ(Cell(TrendWindow::RowDar, 0), "1.31");
    EXPECT_EQ(Cell(TrendWindow::RowDar, 1), "good");
    EXPECT_EQ(Cell(TrendWindow::RowPi, 0), "2.36");
    EXPECT_EQ(Cell(TrendWindow::RowPi, 1), "good");
    EXPECT_EQ(Cell(TrendWindow::RowIeee, 1), "met");
}

TEST_F(TrendWindowTest, MissingValuesShowADashNeverAGuess) {
    // Interval 60: nothing before 1 min, so no R15, R30 or DAR; PI still stands.
    FeedRun(60, 720, [](double t) { return 1e8 * std::exp(t / 300); });
    EXPECT_EQ(Cell(TrendWindow::RowR30, 0), "—");
    EXPECT_EQ(Cell(TrendWindow::RowDar, 0), "—");
    EXPECT_EQ(Cell(TrendWindow::RowDar, 1), "—");
    EXPECT_EQ(Cell(TrendWindow::RowPi, 0), QString::number(std::exp(540.0 / 300), 'f', 2));
    EXPECT_EQ(Cell(TrendWindow::RowPi, 1), "excellent");
}

TEST_F(TrendWindowTest, PiWaivedAbove5000MegohmsAndDangerousGrades) {
    FeedRun(1, 700, [](double t) { return 6e9 * std::exp(-t / 2000); });
    EXPECT_EQ(Cell(TrendWindow::RowIeee, 1), "not required: R at 1 min > 5,000 MΩ");
    EXPECT_EQ(Cell(TrendWindow::RowPi, 1), "dangerous");
    EXPECT_EQ(Cell(TrendWindow::RowDar, 1), "dangerous");
}

TEST_F(TrendWindowTest, DrawsAtMostOnceForAFloodOfChanges) {
    TrendWindow& window = Window();
    window.show();
    // Whatever showing brings comes first: on a busy machine it could otherwise come in the same
    // round of events as the flood's drawing, and count as a second one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const int before = window.ReplotCount();
    FeedRun(1, 100, sim::InsulationOhms); // hundreds of changes in no time
    EXPECT_EQ(window.ReplotCount(), before);
    // The drawing waits for the event loop, and comes once.
    for (int n = 0; n < 100 && window.ReplotCount() == before; ++n) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    EXPECT_EQ(window.ReplotCount(), before + 1);

    window.hide();
    FeedRun(1, 10, sim::InsulationOhms);
    QTest::qWait(250);
    EXPECT_EQ(window.ReplotCount(), before + 1) << "a hidden window draws nothing";
}

TEST_F(TrendWindowTest, OverlaysRunsAndDropsTheOnesUnticked) {
    FeedRun(1, 720, sim::InsulationOhms, {}, 2e9);
    FeedRun(5, 300, [](double t) { return 2e8 * (1 - 0.3 * std::exp(-t / 100)); }, {150, 155});
    TrendWindow& window = Window();
    window.show();
    window.UpdateNow();
    EXPECT_EQ(window.Plot()->graphCount(), 4); // resistance and voltage of each
    // The OVER readings break the second run's line.
    QCPGraph* second = window.Plot()->graph(2);
    int gaps = 0;
    for (auto point = second->data()->constBegin(); point != second->data()->constEnd(); ++point)
        gaps += std::isnan(point->value) ? 1 : 0;
    EXPECT_EQ(gaps, 2);
    EXPECT_TRUE(window.grab().save(ScreenshotDir() + "/trend-two-runs.png"));

    window.SetRunShown(0, false);
    window.UpdateNow();
    EXPECT_EQ(window.Plot()->graphCount(), 2);
    window.SetRunShown(0, true);
    window.UpdateNow();
    EXPECT_EQ(window.Plot()->graphCount(), 4);

    dlg.OnButtonClear();
    window.UpdateNow();
    EXPECT_EQ(window.Plot()->graphCount(), 0);
}

TEST_F(TrendWindowTest, ExportsAreWrittenWholeOrNotAtAll) {
    FeedRun(1, 30, sim::InsulationOhms, {7});
    FeedRun(2, 10, sim::InsulationOhms);
    TrendWindow& window = Window();
    window.show();

    const std::string csv = (dir.path() / "runs.csv").string();
    ASSERT_TRUE(window.SaveCsv(csv));
    std::string expected = CsvHeader();
    for (const ::Run& run : dlg.m_pRuns->Runs())
        for (const RunRecord& record : run.records)
            expected += CsvRow(record, run.id);
    EXPECT_EQ(ReadBytes(csv), expected);
    EXPECT_NE(expected.find(",OVER,"), std::string::npos);

    const std::string png = (dir.path() / "plot.png").string();
    ASSERT_TRUE(window.SavePng(png));
    const QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), window.Plot()->size());
    const std::string pdf = (dir.path() / "plot.pdf").string();
    ASSERT_TRUE(window.SavePdf(pdf));
    EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");

    // A file that may not be written stays as it was.
    std::ofstream(dir.path() / "kept.csv") << "old";
    std::filesystem::permissions(dir.path() / "kept.csv", std::filesystem::perms::owner_read);
    if (::geteuid() != 0) {
        EXPECT_FALSE(window.SaveCsv((dir.path() / "kept.csv").string()));
        EXPECT_EQ(ReadBytes((dir.path() / "kept.csv").string()), "old");
    }
    EXPECT_FALSE(window.SavePng((dir.path() / "no" / "such" / "plot.png").string()));
}

} // namespace
