// The PDF reports of a test, of a test of several measurements and of an asset's history, read
// back as their text and pages.
#include "app/TestReport.h"
#include "app/FigureText.h"
#include "app/ProcedureReport.h"
#include "app/StoredReports.h"
#include "history/HistoryFixture.h"
#include "history/TestComparisons.h"
#include "history/WidgetTestSupport.h"
#include "support/PdfReading.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace history_fixture;

// Each page names itself "Page n of N" and carries the same report ID. The layout may put gaps
// anywhere in a line of the page head, and the text comes back with ligatures ("ff" as one
// character), so blanks are left out and ligatures taken apart before reading it.
void ExpectEveryPageNumbered(const QString& text, int pages) {
    // A form feed parts the pages. Skipping empty parts drops the piece that a form feed at the
    // very end would leave, which would otherwise count as a page.
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    // Leaves this function before it indexes pages that the text does not have.
    ASSERT_EQ(pageTexts.size(), pages);
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The ID has the length of a UUID in text, 32 hex digits and 4 hyphens. It follows "Report"
    // directly because the pattern is applied after the blanks are removed.
    const QRegularExpression id(QStringLiteral("Report([0-9a-f-]{36})"));
    const auto plain = [&](const QString& page) {
        return page.normalized(QString::NormalizationForm_KC).remove(blanks);
    };
    // captured(1) is empty when nothing matches. Without the check on the first ID, pages that all
    // lack one would pass as carrying the same.
    const QString firstId = id.match(plain(pageTexts[0])).captured(1);
    EXPECT_FALSE(firstId.isEmpty()) << pageTexts[0].toStdString();
    for (int n = 0; n < pages; ++n) {
        const QString page = plain(pageTexts[n]);
        // The second of three pages reads "Page2of3" here.
        EXPECT_TRUE(page.contains(QStringLiteral("Page%1of%2").arg(n + 1).arg(pages)))
            << "page " << n + 1;
        EXPECT_EQ(id.match(page).captured(1), firstId) << "page " << n + 1;
    }
}

// Stores the series' runs under the IDs 1, 2, 3 and so on, compares them, and gives the report
// data of the one at index, counted from 0. The whole series is built because a test's changes are
// measured against earlier ones. The index must be below the number of runs, and the series needs
// a record for each run.
TestReportData ReportOfTest(const Series& series, std::size_t index) {
    std::vector<StoredTest> tests;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        tests.push_back(
            StoredOf(static_cast<std::int64_t>(n + 1), series.records[n], series.runs[n]));
    // Gives its results in the order of the tests, so the same index picks a test and its
    // comparison.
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
    // Line breaks become single blanks, so a phrase that the page wraps is still found.
    const QString words = text.simplified();
    // The resistance as measured is 192 MΩ, and correction to 40 °C halves it to 96.0 MΩ. Against
    // the first test's 400 MΩ that is 0.24, hence −76.0 %; against the test before it is 0.7,
    // hence −30.0 %. The minus in these texts is the typographic sign, not a hyphen.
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

// A rating and a test voltage with the reason and the verdict the report must print. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct OtherKindCase {
    const char* name;
    // In kilovolts, though the report may print volts: 0.4 appears as "rated 400 V". Empty means
    // that no rating is given.
    std::optional<double> ratedKv;
    double testVolts;
    const char* says;
    const char* verdict;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const OtherKindCase& c, std::ostream* out) {
    *out << c.name;
}

class OtherKindReport : public testing::TestWithParam<OtherKindCase> {};

TEST_P(OtherKindReport, JudgesByNetasTableAndSaysWhyWhenItCannot) {
    const OtherKindCase& c = GetParam();
    TempDir dir;
    const std::string pdf = (dir.path() / "cable.pdf").string();
    // The readings stay those of the fixture's first yearly test; only the kind, the rating and
    // the test voltage change, so a different verdict can come from these alone.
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
    // The asset must not be judged by the IEEE rule as well.
    EXPECT_FALSE(text.contains(QStringLiteral("Acceptance by IEEE"))) << text.toStdString();
}

// The same 0.4 kV cable passes at 1000 V and is not assessed at 500 V, since the table asks for
// 1000 V. At 11 kV it lies above the table's 2,500 V. Without a rating no row can be chosen. In
// the last three cases the report must give the reason and no pass or fail.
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
    // Enough tests that their list has to run over a page break.
    const Series series = YearlyTests(40, 0.97);
    AssetReportData data;
    data.asset = series.records[0].asset;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        data.tests.push_back(
            StoredOf(static_cast<std::int64_t>(n + 1), series.records[n], series.runs[n]));
    // Called once all tests are in the list, because each comparison belongs to the test at the
    // same place.
    data.comparisons = CompareTests(data.tests, kDefaultBaselineShare);
    ASSERT_TRUE(WriteAssetReport(data, pdf));

    const QString text = PdfText(pdf);
    const int pages = PdfPageCount(pdf);
    EXPECT_GE(pages, 2);
    ExpectEveryPageNumbered(text, pages);
    // One "Routine" for each of the forty tests: a row lost or repeated at a page break would
    // change the count.
    EXPECT_EQ(text.count(QStringLiteral("Routine")), 40);
    // 400 MΩ × 0.97^39 = 122 MΩ: below half the baseline, flagged.
    EXPECT_TRUE(text.contains(QStringLiteral("122 MΩ")));
    // A lower bound only. 0.97^22 is 0.512 and 0.97^23 is 0.496, so the tests fall below half of
    // the first one from the 24th on.
    EXPECT_GE(text.count(QStringLiteral("⚑")), 2);
    PdfPagesAsPng(pdf, ScreenshotDir(), QStringLiteral("asset_report"));
}

// The report's text with its ligatures ("fl" as one character) taken apart.
QString ReadableText(const std::string& pdf) {
    // Line breaks and form feeds stay, so the result can still be read by line or by page. Callers
    // that look for running text add simplified().
    return PdfText(pdf).normalized(QString::NormalizationForm_KC);
}

TEST(TestReport, OfOneRunHoldsNoneOfATestOfSeveral) {
    TempDir dir;
    const std::string pdf = (dir.path() / "one-run.pdf").string();
    // The second of two tests, so that there is an earlier one to measure its change against.
    ASSERT_TRUE(WriteTestReport(ReportOfTest(YearlyTests(2, 0.9), 1), pdf));
    const QString words = ReadableText(pdf).simplified();
    // Also shows that text was read at all: the checks for absent words below would pass on an
    // empty string.
    EXPECT_TRUE(words.contains(QStringLiteral("Change from the baseline")));
    for (const char* absent : {"measuring point", "Measurements", "Step voltage", "Phases to earth",
                               "Verdict of the test", "worst of its points"})
        EXPECT_FALSE(words.contains(QString::fromUtf8(absent))) << absent;
}

// Turns each run into one measurement, in the series' order and with IDs from 1. The asset is
// taken from the first record, so the series must hold at least one and all must be of the same
// asset. No comparison with earlier tests is made.
ProcedureReportData ProcedureReportOf(const Series& series) {
    ProcedureReportData data;
    data.asset = series.records[0].asset;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        data.measurements.push_back(
            {StoredOf(static_cast<std::int64_t>(n + 1), series.records[n], series.runs[n]),
             series.runs[n].records});
    return data;
}

// The report counts steps from 1 and the index from 0: index 1 with the point V-E gives "Step 2:
// measuring point V-E". The tests cut the text into sections at this heading, so it must follow
// the report's wording exactly.
QString SectionHeading(std::size_t index, const MeasuredPoint& point) {
    return QStringLiteral("Step %1: measuring point %2")
        .arg(index + 1)
        .arg(QString::fromStdString(point.point));
}

// Whether one line of the text (a row of a table, as the page lays it out) holds every cell.
bool AnyLineHolds(const QString& text, const std::vector<const char*>& cells) {
    // Needs the text with its line breaks. After simplified() the whole report would be one line,
    // and cells from different rows would count as one row. The cells may stand in any order
    // within the line.
    for (const QString& line : text.split(u'\n'))
        if (std::ranges::all_of(
                cells, [&](const char* cell) { return line.contains(QString::fromUtf8(cell)); }))
            return true;
    return false;
}

// One procedure and what its report must say. The phrases in holds and leavesOut are looked up in
// the running text, where a wrapped phrase still matches; those in rows must share a line. The
// name serves as the procedure's, the test's and the picture's, and is written with an underscore
// because GoogleTest allows no hyphen in it.
struct ProcedureReportCase {
    const char* name;
    std::vector<MeasuredPoint> points; // R at 1 min at 30 °C: half of it at 40 °C
    std::vector<const char*> holds;
    std::vector<std::vector<const char*>> rows; // each on one line
    std::vector<const char*> leavesOut;
    int flaggedSteps;
};

void PrintTo(const ProcedureReportCase& c, std::ostream* out) {
    *out << c.name;
}

class ProcedureReport : public testing::TestWithParam<ProcedureReportCase> {};

TEST_P(ProcedureReport, HasASectionPerPointTheProceduresFiguresAndTheWorstPointsVerdict) {
    const ProcedureReportCase& c = GetParam();
    TempDir dir;
    const std::string pdf = (dir.path() / "procedure.pdf").string();
    // The series is made from the points alone, so the resistances given in the case decide every
    // figure checked below.
    ASSERT_TRUE(WriteProcedureReport(ProcedureReportOf(ProcedureTest(c.name, c.points)), pdf));

    const QString text = ReadableText(pdf);
    const QString words = text.simplified();
    // Each point's section names its own conditions and figures, up to the next one's heading.
    for (std::size_t n = 0; n < c.points.size(); ++n) {
        // Gives −1 when the heading is missing, which the assertion catches before the text is
        // cut.
        const qsizetype from = words.indexOf(SectionHeading(n, c.points[n]));
        ASSERT_GE(from, 0) << c.points[n].point;
        // The last point has no heading after it, so its section ends where the summary of the
        // whole test begins.
        const qsizetype to = n + 1 < c.points.size()
                                 ? words.indexOf(SectionHeading(n + 1, c.points[n + 1]))
                                 : words.indexOf(QStringLiteral("Verdict of the test"));
        // Also holds the sections to the order of the points, and fails when the end is not found.
        ASSERT_GT(to, from) << c.points[n].point;
        const QString section = words.mid(from, to - from);
        // The figures are formatted by the application's own functions, so this checks which
        // values are printed and not how. For 800e6 the section must show that resistance and half
        // of it, the value at 40 °C.
        for (const QString& expected :
             {UnitFigure(c.points[n].volts, QStringLiteral("V")), OhmsFigure(c.points[n].r1min),
              OhmsFigure(c.points[n].r1min / 2), QStringLiteral("Resistance over time"),
              QStringLiteral("Acceptance by IEEE 43-2013")})
            EXPECT_TRUE(section.contains(expected))
                << c.points[n].point << ": " << expected.toStdString() << "\n"
                << section.toStdString();
    }
    for (const char* expected : c.holds)
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected;
    // Searched in the text with its line breaks, not in words, because a row is recognised by its
    // line.
    for (const std::vector<const char*>& row : c.rows)
        EXPECT_TRUE(AnyLineHolds(text, row)) << row.front() << "\n" << text.toStdString();
    for (const char* absent : c.leavesOut)
        EXPECT_FALSE(words.contains(QString::fromUtf8(absent))) << absent;
    // Counts the marks in the table of steps only. The ratio's flag is worded differently, so the
    // case with flagged phases still expects 0.
    EXPECT_EQ(words.count(QStringLiteral("⚑ flagged")), c.flaggedSteps);
    const int pages = PdfPageCount(pdf);
    // At least a page for each point and two more.
    EXPECT_GE(pages, static_cast<int>(c.points.size()) + 2);
    ExpectEveryPageNumbered(text, pages);
    PdfPagesAsPng(pdf, ScreenshotDir(), QStringLiteral("procedure_report_%1").arg(c.name));
}

// The first case has both a failing point and a flagged ratio. In the second every point passes
// and a flag is still raised, so verdict and flag are seen to be separate. Its falls are 980 /
// 1000, −2.0 %, then 950 / 980, −3.1 %, then 600 / 950, −36.8 %. Only the last exceeds 25 %, hence
// one flagged step; from first to last, 600 / 1000 gives −40.0 %.
INSTANTIATE_TEST_SUITE_P(
    Procedures, ProcedureReport,
    testing::Values(
        // W-E: 90 MΩ at 40 °C, below the 100 MΩ minimum; 400 / 90 = 4.44 times, above 2.
        ProcedureReportCase{
            "motor_phases",
            {{"U-E", 1000, 800e6}, {"V-E", 1000, 760e6}, {"W-E", 1000, 180e6}},
            {"3, at U-E, V-E, W-E", "Phases to earth", "⚑ the ratio exceeds 2.0",
             "no standard gives a number", "FAIL, the worst of its points' verdicts",
             "U-E at 1000 V: pass; V-E at 1000 V: pass; W-E at 1000 V: fail",
             "R at 1 min at 40 °C ≥ 100 MΩ", "⚑ phases: the ratio exceeds 2.0"},
            {{"Lowest R at 1 min, corrected", "W-E: 90.0 MΩ"},
             {"Highest R at 1 min, corrected", "U-E: 400 MΩ"},
             {"Ratio, highest to lowest", "4.44"},
             {"3", "W-E", "1000 V", "180 MΩ", "90.0 MΩ", "fail"},
             {"Source", "IEEE 43-2013"}},
            {"Step voltage", "Resistance against voltage", "Change from the baseline"},
            0},
        // R at the end of each step is R at 1 min × 10^0.35; the last step falls 36.8 %.
        ProcedureReportCase{
            "step_voltage",
            {{"winding", 250, 1000e6},
             {"winding", 500, 980e6},
             {"winding", 750, 950e6},
             {"winding", 1000, 600e6}},
            {"4, at winding", "Resistance against voltage",
             "From the lowest voltage to the highest, R changed by −40.0 %",
             "Each step is a separate run, because the instrument takes no new voltage during a "
             "test",
             "more than 25 % below the step before's", "PASS, the worst of its points' verdicts",
             "winding at 250 V: pass; winding at 500 V: pass; winding at 750 V: pass; winding at "
             "1000 V: pass",
             "⚑ step voltage: R fell more than 25 % from a step to the next"},
            {{"250 V", "2.24 GΩ"},
             {"500 V", "2.19 GΩ", "−2.0 %"},
             {"750 V", "2.13 GΩ", "−3.1 %"},
             {"1000 V", "1.34 GΩ", "−36.8 %", "⚑ flagged"},
             {"Source", "IEEE 43-2013"}},
            {"Phases to earth", "Change from the baseline"},
            1}),
    [](const testing::TestParamInfo<ProcedureReportCase>& info) {
        return std::string(info.param.name);
    });

// A test cut short after its first point, which passed: incomplete, never a pass, with the two
// points it did not measure, in its own report and in its asset's.
TEST(ProcedureReport, OfATestCutShortIsIncompleteAndNamesThePointsNotMeasured) {
    TempDir dir;
    // Made with all three points and cut down afterwards, so that the record that remains still
    // carries the plan of three. The report can name the missing steps only from that plan.
    const Series test = ProcedureTest(
        "motor-phases", {{"U-E", 1000, 800e6}, {"V-E", 1000, 760e6}, {"W-E", 1000, 700e6}});
    ProcedureReportData data = ProcedureReportOf(test);
    data.measurements.resize(1);
    // The one measured point has to pass by itself; otherwise the test would not show that a pass
    // is held back for being incomplete.
    ASSERT_EQ(data.measurements.front().test.figures.acceptance.verdict, Verdict::Pass);
    const std::string pdf = (dir.path() / "cut-short.pdf").string();
    ASSERT_TRUE(WriteProcedureReport(data, pdf));
    const QString words = ReadableText(pdf).simplified();
    for (const char* expected :
         {"INCOMPLETE, not every point it planned was measured", "U-E at 1000 V: pass",
          "Not measured V-E at 1000 V (step 2); W-E at 1000 V (step 3)"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << words.toStdString();
    // The point's own section says PASS of it; the test's verdict never does.
    EXPECT_FALSE(words.contains(QStringLiteral("PASS, the worst"))) << words.toStdString();

    AssetReportData asset;
    asset.asset = test.records[0].asset;
    // The same single measurement, now as the asset's only stored test: this report too has to
    // find the gap from the plan in the record.
    asset.tests = {data.measurements.front().test};
    asset.comparisons = CompareTests(asset.tests, kDefaultBaselineShare);
    const std::string assetPdf = (dir.path() / "asset.pdf").string();
    ASSERT_TRUE(WriteAssetReport(asset, assetPdf));
    const QString assetWords = ReadableText(assetPdf).simplified();
    for (const char* expected : {"Tests of several measurements", "motor-phases incomplete",
                                 "V-E at 1000 V (step 2)", "1000 V (step 3)"})
        EXPECT_TRUE(assetWords.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                      << assetWords.toStdString();
    PdfPagesAsPng(assetPdf, ScreenshotDir(), QStringLiteral("asset_report_incomplete"));
}

TEST(StoredReport, OfAMeasurementIsTheWholeTestItBelongsToAndOfARunItsOwn) {
    TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open((dir.path() / "history.sqlite").string())) << store.Error().detail;
    // W-E comes to 90 MΩ at 40 °C and fails, so the verdict of the whole test can be told from
    // that of the point asked for, which passes.
    const std::vector<MeasuredPoint> points = {
        {"U-E", 1000, 800e6}, {"V-E", 1000, 760e6}, {"W-E", 1000, 180e6}};
    const Series test = ProcedureTest("motor-phases", points);
    // Kept in the order of the points, so that ids[1] is the measurement at V-E.
    std::vector<std::int64_t> ids;
    for (std::size_t n = 0; n < test.runs.size(); ++n) {
        const std::optional<std::int64_t> id = store.StoreTest(test.records[n], test.runs[n], 20);
        ASSERT_TRUE(id) << store.Error().detail;
        ids.push_back(*id);
    }
    // A run that belongs to no procedure, put in the same store to show that the report's kind
    // follows from the stored test.
    const Series alone = YearlyTests(1, 1);
    const std::optional<std::int64_t> single = store.StoreTest(alone.records[0], alone.runs[0], 20);
    ASSERT_TRUE(single) << store.Error().detail;

    const std::string pdf = (dir.path() / "measurement.pdf").string();
    // Asked for by its middle measurement, so the report has to gather the points both before and
    // after it.
    ASSERT_EQ(WriteStoredTestReport(store, ids[1], HistorySettings{}, pdf), ReportOutcome::Written);
    const QString words = ReadableText(pdf).simplified();
    for (std::size_t n = 0; n < points.size(); ++n)
        EXPECT_TRUE(words.contains(SectionHeading(n, points[n]))) << points[n].point;
    EXPECT_TRUE(words.contains(QStringLiteral("FAIL, the worst of its points' verdicts")));
    EXPECT_FALSE(words.contains(QStringLiteral("Change from the baseline")));

    // The settings' limit decides the flag: 4.44 times is within a limit of 5.
    HistorySettings lenient;
    lenient.phaseRatio = 5;
    // Asked for by another measurement of the same test and written to the same path, so each
    // report read below replaces the one before.
    ASSERT_EQ(WriteStoredTestReport(store, ids[0], lenient, pdf), ReportOutcome::Written);
    EXPECT_TRUE(
        ReadableText(pdf).simplified().contains(QStringLiteral("none: the ratio is within 5.0")));

    ASSERT_EQ(WriteStoredTestReport(store, *single, HistorySettings{}, pdf),
              ReportOutcome::Written);
    const QString oneRun = ReadableText(pdf).simplified();
    EXPECT_TRUE(oneRun.contains(QStringLiteral("Change from the baseline")));
    // The other runs in the store must not be drawn into this report.
    EXPECT_FALSE(oneRun.contains(QStringLiteral("measuring point")));
}

TEST(TestReport, AFileThatCannotBeWrittenLeavesNothingAndSaysSo) {
    TempDir dir;
    const TestReportData data = ReportOfTest(YearlyTests(1, 1), 0);
    // The folder does not exist in the new temporary directory, and writing a report must not
    // create it.
    const std::string missingFolder = (dir.path() / "no-such-folder" / "r.pdf").string();
    EXPECT_FALSE(WriteTestReport(data, missingFolder));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missingFolder)));

    // An old report is replaced whole.
    const std::string pdf = (dir.path() / "r.pdf").string();
    {
        // The braces end this file object's life, which flushes and closes it before the report is
        // written to the same path.
        QFile old(QString::fromStdString(pdf));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(WriteTestReport(data, pdf));
    QFile written(QString::fromStdString(pdf));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A PDF file begins with these four characters. Had the report been added after the old
    // content, the file would begin with "old".
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
}

} // namespace
