// The History window on a history of one motor tested every year: its asset list, the table of
// tests, the trend and the overlaid curves, the baseline, and a history that cannot be opened.
#include "app/HistoryWindow.h"
#include "app/FigureText.h"
#include "history/HistoryFixture.h"
#include "history/WidgetTestSupport.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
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
