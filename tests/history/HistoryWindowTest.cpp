// The History window on a history of one motor tested every year: its asset list, the table of
// tests, the trend and the overlaid curves, the baseline, and a history that cannot be opened.
#include "app/HistoryWindow.h"
#include "app/FigureText.h"
#include "history/HistoryFixture.h"
#include "history/WidgetTestSupport.h"
#include "support/FakeServices.h"
#include "support/Screenshots.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <map>
#include <qcustomplot.h>

namespace {

using namespace history_fixture;

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.Open((dir.path() / "history.sqlite").string())) << store.Error().detail;
        // 400 MΩ at 40 °C falling by 30 % a year: the fourth test is below half the first.
        const Series series = YearlyTests(5, 0.7);
        for (std::size_t n = 0; n < series.runs.size(); ++n)
            ASSERT_TRUE(store.StoreTest(series.records[n], series.runs[n], 20));
        TestRecord cable = MotorRecord(20);
        cable.asset.id = "C12";
        cable.asset.description = "Feeder cable";
        cable.asset.kind = AssetKind::Cable;
        ASSERT_TRUE(store.StoreTest(cable, PowerLawRun("cable", kFirstTestMs, 5e9, 0.1), 20));
    }

    HistoryWindow& Window() {
        if (!window) {
            window = std::make_unique<HistoryWindow>(&store, HistorySettings{}, QString(), nullptr);
            window->show();
        }
        return *window;
    }

    QString Cell(int row, HistoryWindow::Column column) {
        return Window().Tests()->item(row, column)->text();
    }

    void SelectRows(const std::vector<int>& rows) {
        QTableWidget* table = const_cast<QTableWidget*>(Window().Tests());
        table->clearSelection();
        for (const int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }

    TempDir dir;
    FakeServices services;
    HistoryStore store;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, AnAssetShowsItsTestsTheirChangeFromTheBaselineAndTheFlag) {
    Window().ShowAsset("M7-PUMP");
    ASSERT_EQ(Window().Tests()->rowCount(), 5);
    struct Row {
        const char* raw;
        const char* corrected;
        const char* fromBaseline;
        bool flagged;
        const char* verdict;
    };
    // 400 MΩ × 0.7^n at 40 °C, tested at 30 °C (twice as much); the minimum is 100 MΩ.
    const Row rows[] = {{"800 MΩ", "400 MΩ", "baseline", false, "pass"},
                        {"560 MΩ", "280 MΩ", "−30.0 %", false, "pass"},
                        {"392 MΩ", "196 MΩ", "−51.0 %", true, "pass"},
                        {"274 MΩ", "137 MΩ", "−65.7 %", true, "pass"},
                        {"192 MΩ", "96.0 MΩ", "−76.0 %", true, "fail"}};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Cell(n, HistoryWindow::ColR1min).toStdString(), rows[n].raw);
        EXPECT_EQ(Cell(n, HistoryWindow::ColR1minCorrected).toStdString(), rows[n].corrected);
        EXPECT_EQ(Cell(n, HistoryWindow::ColFromBaseline).toStdString(), rows[n].fromBaseline);
        EXPECT_EQ(!Cell(n, HistoryWindow::ColFlag).isEmpty(), rows[n].flagged);
        EXPECT_EQ(Cell(n, HistoryWindow::ColVerdict).toStdString(), rows[n].verdict);
        EXPECT_EQ(Cell(n, HistoryWindow::ColPi), QStringLiteral("2.24"));
    }
    EXPECT_TRUE(Window()
                    .Tests()
                    ->horizontalHeaderItem(HistoryWindow::ColR1minCorrected)
                    ->text()
                    .contains(QStringLiteral("40 °C")));
    // The trend has a point per test; no curve is read until tests are chosen.
    EXPECT_EQ(Window().TrendPlot()->graph(0)->dataCount(), 5);
    EXPECT_EQ(Window().TrendPlot()->graph(1)->dataCount(), 5);
    EXPECT_EQ(Window().CurvesPlot()->graphCount(), 0);
}

TEST_F(HistoryWindowTest, TwoChosenTestsAreOverlaidAndOneCanBeMadeTheBaseline) {
    Window().ShowAsset("M7-PUMP");
    SelectRows({1, 4});
    ASSERT_EQ(Window().CurvesPlot()->graphCount(), 2);
    EXPECT_EQ(Window().CurvesPlot()->graph(0)->dataCount(), 120);
    EXPECT_EQ(Window().CurvesPlot()->graph(1)->dataCount(), 120);

    SelectRows({1});
    ASSERT_TRUE(Window().MarkBaseline(1));
    EXPECT_EQ(Cell(1, HistoryWindow::ColFromBaseline), QStringLiteral("baseline"));
    EXPECT_EQ(Cell(0, HistoryWindow::ColFromBaseline).toStdString(), "+42.9 %");
    EXPECT_EQ(Cell(4, HistoryWindow::ColFromBaseline).toStdString(), "−65.7 %");
    EXPECT_TRUE(Cell(2, HistoryWindow::ColFlag).isEmpty()); // 70 % of the new baseline
}

TEST_F(HistoryWindowTest, TheSearchBoxNarrowsTheAssets) {
    EXPECT_EQ(Window().Assets()->count(), 2);
    Window().SearchBox()->setText(QStringLiteral("cable"));
    ASSERT_EQ(Window().Assets()->count(), 1);
    EXPECT_TRUE(Window().Assets()->item(0)->text().startsWith(QStringLiteral("C12")));
    Window().SearchBox()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(Window().Assets()->count(), 0);
}

// Text the engineer typed is shown as typed: never taken for the list's own placeholders.
TEST_F(HistoryWindowTest, AnAssetIdAndDescriptionHoldingPlaceholdersAreShownAsTyped) {
    struct Case {
        const char* id;
        const char* description;
        int tests;
    };
    const Case cases[] = {{"%1 %2", "%2 %1 %3", 1}, {"P-%2%1", "50 %1 %%", 2}};
    for (const Case& c : cases) {
        TestRecord record = MotorRecord(30);
        record.asset.id = c.id;
        record.asset.description = c.description;
        for (int n = 0; n < c.tests; ++n)
            ASSERT_TRUE(store.StoreTest(record,
                                        PowerLawRun(std::string(c.id) + std::to_string(n),
                                                    kFirstTestMs + n * kYearMs, 8e8, 0.35),
                                        20));
    }
    Window().Refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString last = DateFigure(kFirstTestMs + (c.tests - 1) * kYearMs);
        const QString expected =
            QString::fromUtf8(c.id) + QStringLiteral(" — ") + QString::fromUtf8(c.description) +
            (c.tests == 1 ? QStringLiteral("\n1 test, ") + last
                          : QStringLiteral("\n%1 tests, last ").arg(c.tests) + last);
        const QList<QListWidgetItem*> found =
            Window().Assets()->findItems(QString::fromUtf8(c.id), Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->text().toStdString(), expected.toStdString());
    }
}

TEST_F(HistoryWindowTest, WithoutAStoreItSaysWhyAndStaysEmpty) {
    store.Close();
    HistoryWindow closed(&store, HistorySettings{}, QStringLiteral("the server does not answer"),
                         nullptr);
    closed.show();
    EXPECT_TRUE(closed.Status()->text().contains(QStringLiteral("not available")));
    EXPECT_TRUE(closed.Status()->text().contains(QStringLiteral("the server does not answer")));
    EXPECT_EQ(closed.Assets()->count(), 0);
    closed.ShowAsset("M7-PUMP");
    EXPECT_EQ(closed.Tests()->rowCount(), 0);
    EXPECT_FALSE(closed.MarkBaseline(0));
    SaveScreenshot(closed, "history_window_unavailable.png");
}

TEST_F(HistoryWindowTest, Screenshot) {
    Window().resize(1250, 760);
    Window().ShowAsset("M7-PUMP");
    SelectRows({0, 4});
    SaveScreenshot(Window(), "history_window.png");
}

} // namespace

namespace {

// A motor's phases, U-E weak, and a step-voltage test that falls by half: the trend draws a line
// per point and marks the flagged step test; the due list offers the asset's procedure.
class HistoryWindowProcedureTest : public HistoryWindowTest {
protected:
    static constexpr std::int64_t kNextDayMs = kFirstTestMs + 24 * 3600 * 1000;

    void SetUp() override {
        ASSERT_TRUE(store.Open((dir.path() / "history.sqlite").string())) << store.Error().detail;
        // The phases' test ended before W-E; the step-voltage test measured both its steps.
        StoreMeasurement("phases-1", "motor-phases", 1, "U-E", 500, 2e8, kFirstTestMs);
        StoreMeasurement("phases-1", "motor-phases", 2, "V-E", 500, 9e8, kFirstTestMs + 700000);
        StoreMeasurement("steps-1", "step-voltage", 1, "winding", 500, 8e8, kNextDayMs);
        StoreMeasurement("steps-1", "step-voltage", 2, "winding", 1000, 4e8, kNextDayMs + 100000);
    }
    void StoreMeasurement(const std::string& key, const std::string& procedure, int step,
                          const std::string& point, double volts, double r1min,
                          std::int64_t startMs) {
        TestRecord record = MotorRecord(40);
        record.asset.testIntervalMonths = 12;
        record.asset.procedure = "motor-phases";
        record.conditions.testVolts = volts;
        const std::vector<PlannedStep> phases = {{1, "U-E", 500}, {2, "V-E", 500}, {3, "W-E", 500}};
        const std::vector<PlannedStep> steps = {{1, "winding", 500}, {2, "winding", 1000}};
        record.place = MeasurementPlace{key, procedure, step, point,
                                        procedure == "motor-phases" ? phases : steps};
        ASSERT_TRUE(store.StoreTest(
            record, PowerLawRun(key + "-" + std::to_string(step), startMs, r1min, 0.3), 20))
            << store.Error().detail;
    }
};

TEST_F(HistoryWindowProcedureTest, PointsHaveTheirLinesAndTheFlaggedStepTestIsMarked) {
    Window().ShowAsset("M7-PUMP");
    ASSERT_EQ(Window().Tests()->rowCount(), 4);
    EXPECT_EQ(Cell(0, HistoryWindow::ColPoint), QStringLiteral("U-E"));
    EXPECT_EQ(Cell(3, HistoryWindow::ColPoint), QStringLiteral("winding"));
    QCustomPlot& trend = *Window().TrendPlot();
    std::map<QString, int> points;
    for (int n = 0; n < trend.graphCount(); ++n)
        points[trend.graph(n)->name()] = trend.graph(n)->dataCount();
    EXPECT_EQ(points[QStringLiteral("R at 1 min, corrected: U-E")], 1);
    EXPECT_EQ(points[QStringLiteral("R at 1 min, corrected: V-E")], 1);
    EXPECT_EQ(points[QStringLiteral("R at 1 min, corrected: winding")], 1)
        << "a step test is drawn by its first step";
    bool marked = false;
    for (int n = 0; n < trend.itemCount(); ++n)
        if (auto* text = qobject_cast<QCPItemText*>(trend.item(n)))
            marked = marked || text->text() == QStringLiteral("step voltage flagged");
    EXPECT_TRUE(marked);
    Window().grab().save(ScreenshotDir() + "/history-procedure-tests.png");
}

// Each measurement keeps its own verdict; those of a test that is incomplete say so, and name the
// points it did not measure.
TEST_F(HistoryWindowProcedureTest, TheMeasurementsOfAnIncompleteTestSaySo) {
    Window().ShowAsset("M7-PUMP");
    ASSERT_EQ(Window().Tests()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QTableWidgetItem* verdict = Window().Tests()->item(row, HistoryWindow::ColVerdict);
        const bool incomplete = row < 2;
        EXPECT_EQ(verdict->text().endsWith(QStringLiteral("; test incomplete")), incomplete)
            << row << ": " << verdict->text().toStdString();
        EXPECT_EQ(verdict->toolTip(),
                  incomplete ? QStringLiteral("The test is incomplete; not measured: W-E (step 3)")
                             : QString())
            << row;
    }
}

TEST_F(HistoryWindowProcedureTest, ADueAssetOpensItsProcedure) {
    Window().ShowDue(30);
    ASSERT_EQ(Window().Due()->rowCount(), 1) << "tested in 2023, every 12 months: overdue";
    EXPECT_EQ(Window().Due()->item(0, 0)->text(), QStringLiteral("M7-PUMP"));
    EXPECT_TRUE(Window().Due()->item(0, 1)->text().endsWith(QStringLiteral("overdue")));
    QString asset, procedure;
    QObject::connect(&Window(), &HistoryWindow::ProcedureRequested,
                     [&](const QString& a, const QString& p) {
                         asset = a;
                         procedure = p;
                     });
    Window().OpenDueProcedure(0);
    EXPECT_EQ(asset, QStringLiteral("M7-PUMP"));
    EXPECT_EQ(procedure, QStringLiteral("motor-phases"));
}

} // namespace
