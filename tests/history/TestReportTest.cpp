// The PDF reports of a test and of an asset's history, read back as their text and pages.
#include "app/TestReport.h"
#include "history/HistoryFixture.h"
#include "history/TestComparisons.h"
#include "history/WidgetTestSupport.h"
#include "support/PdfReading.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace history_fixture;

// Each page names itself "Page n of N" and carries the same report ID. The layout may put gaps
// anywhere in a line of the page head, and the text comes back with ligatures ("ff" as one
// character), so blanks are left out and ligatures taken apart before reading it.
void ExpectEveryPageNumbered(const QString& text, int pages) {
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QRegularExpression id(QStringLiteral("Report([0-9a-f-]{36})"));
    const auto plain = [&](const QString& page) {
        return page.normalized(QString::NormalizationForm_KC).remove(blanks);
    };
    const QString firstId = id.match(plain(pageTexts[0])).captured(1);
    EXPECT_FALSE(firstId.isEmpty()) << pageTexts[0].toStdString();
    for (int n = 0; n < pages; ++n) {
        const QString page = plain(pageTexts[n]);
        EXPECT_TRUE(page.contains(QStringLiteral("Page%1of%2").arg(n + 1).arg(pages)))
            << "page " << n + 1;
        EXPECT_EQ(id.match(page).captured(1), firstId) << "page " << n + 1;
    }
}

TestReportData ReportOfTest(const Series& series, std::size_t index) {
    std::vector<StoredTest> tests;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        tests.push_back(
            StoredOf(static_cast<std::int64_t>(n + 1), series.records[n], series.runs[n]));
    const std::vector<Comparison> comparisons = CompareTests(tests, kDefaultBaselineShare);
    TestReportData data;
    data.asset = series.records[index].asset;
    data.test = tests[index];
    data.readings = series.runs[index].records;
    data.comparison = comparisons[index];
    return data;
}

TEST(TestReport, NamesTheAssetTheCorrectedResistanceThePiAndTheVerdict) {
    TempDir dir;
    const std::string pdf = (dir.path() / "test.pdf").string();
    // The fifth yearly test: 400 MΩ × 0.7^4 = 96.0 MΩ at 40 °C, below the 100 MΩ minimum.
    const TestReportData data = ReportOfTest(YearlyTests(5, 0.7), 4);
    ASSERT_TRUE(WriteTestReport(data, pdf));

    const QString text = PdfText(pdf);
    const QString words = text.simplified();
    for (const char* expected :
         {"M7-PUMP", "Feed pump motor", "192 MΩ", "96.0 MΩ", "2.24", "at 40 °C", "FAIL",
          "ST5520,000123,V1.02", "2026-03-31", "J. Lind", "−76.0 %", "−30.0 %",
          "approximation IEEE 43-2013", "The results relate only to the item tested.", "Signature"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected;
    const int pages = PdfPageCount(pdf);
    EXPECT_GE(pages, 1);
    ExpectEveryPageNumbered(text, pages);
    PdfPagesAsPng(pdf, ScreenshotDir(), QStringLiteral("test_report"));
}

struct OtherKindCase {
    const char* name;
    std::optional<double> ratedKv;
    double testVolts;
    const char* says;
    const char* verdict;
};

void PrintTo(const OtherKindCase& c, std::ostream* out) {
    *out << c.name;
}

class OtherKindReport : public testing::TestWithParam<OtherKindCase> {};

TEST_P(OtherKindReport, JudgesByNetasTableAndSaysWhyWhenItCannot) {
    const OtherKindCase& c = GetParam();
    TempDir dir;
    const std::string pdf = (dir.path() / "cable.pdf").string();
    Series series = YearlyTests(1, 1);
    series.records[0].asset.kind = AssetKind::Cable;
    series.records[0].asset.ratedKv = c.ratedKv;
    series.records[0].conditions.testVolts = c.testVolts;
    const TestReportData data = ReportOfTest(series, 0);
    ASSERT_TRUE(WriteTestReport(data, pdf));
    const QString text = PdfText(pdf).simplified();
    for (const char* expected :
         {"Acceptance by ANSI/NETA ATS and MTS, Table 100.1", c.says, c.verdict})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Acceptance by IEEE"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cable, OtherKindReport,
    testing::Values(
        OtherKindCase{"TestedAtTheTablesVoltage", 0.4, 1000,
                      "R at 1 min at 20 °C ≥ 100 MΩ, tested at 1000 V or more (rated 400 V)",
                      "PASS"},
        OtherKindCase{"TestedBelowIt", 0.4, 500,
                      "not assessed: tested at 500 V, below the table's 1000 V", "NOT ASSESSED"},
        OtherKindCase{"RatedAboveTheTable", 11, 1000, "for a rating above 2,500 V the table asks",
                      "NOT ASSESSED"},
        OtherKindCase{"RatingUnknown", std::nullopt, 1000, "the rated voltage is not given",
                      "NOT ASSESSED"}),
    [](const testing::TestParamInfo<OtherKindCase>& info) { return std::string(info.param.name); });

TEST(AssetReport, ListsEveryTestOverPagesThatAreAllNumbered) {
    TempDir dir;
    const std::string pdf = (dir.path() / "asset.pdf").string();
    const Series series = YearlyTests(40, 0.97);
    AssetReportData data;
    data.asset = series.records[0].asset;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        data.tests.push_back(
            StoredOf(static_cast<std::int64_t>(n + 1), series.records[n], series.runs[n]));
    data.comparisons = CompareTests(data.tests, kDefaultBaselineShare);
    ASSERT_TRUE(WriteAssetReport(data, pdf));

    const QString text = PdfText(pdf);
    const int pages = PdfPageCount(pdf);
    EXPECT_GE(pages, 2);
    ExpectEveryPageNumbered(text, pages);
    EXPECT_EQ(text.count(QStringLiteral("Routine")), 40);
    // 400 MΩ × 0.97^39 = 122 MΩ: below half the baseline, flagged.
    EXPECT_TRUE(text.contains(QStringLiteral("122 MΩ")));
    EXPECT_GE(text.count(QStringLiteral("⚑")), 2);
    PdfPagesAsPng(pdf, ScreenshotDir(), QStringLiteral("asset_report"));
}

TEST(TestReport, AFileThatCannotBeWrittenLeavesNothingAndSaysSo) {
    TempDir dir;
    const TestReportData data = ReportOfTest(YearlyTests(1, 1), 0);
    const std::string missingFolder = (dir.path() / "no-such-folder" / "r.pdf").string();
    EXPECT_FALSE(WriteTestReport(data, missingFolder));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missingFolder)));

    // An old report is replaced whole.
    const std::string pdf = (dir.path() / "r.pdf").string();
    {
        QFile old(QString::fromStdString(pdf));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(WriteTestReport(data, pdf));
    QFile written(QString::fromStdString(pdf));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
}

} // namespace
