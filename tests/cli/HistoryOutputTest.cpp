// `kesto-cli history`: its text and its JSON state the same facts of every test.
#include "cli/HistoryOutput.h"
#include "history/HistoryFixture.h"
#include "history/TestComparisons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace history_fixture;

struct BaselineMarks {
    bool inUse = false;
    bool marked = false;
    bool operator==(const BaselineMarks&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BaselineMarks& marks) {
    return out << "{in use " << marks.inUse << ", marked " << marks.marked << "}";
}

struct BaselineCase {
    const char* name;
    std::optional<std::size_t> marked; // the test marked as the baseline, by index
};

void PrintTo(const BaselineCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryBaseline : public testing::TestWithParam<BaselineCase> {};

TEST_P(HistoryBaseline, TextAndJsonAgreeOnEveryTestsBaselineFields) {
    const Series series = YearlyTests(4, 0.7);
    std::vector<StoredTest> tests;
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        tests.push_back(
            StoredOf(static_cast<std::int64_t>(n) + 11, series.records[n], series.runs[n]));
    if (GetParam().marked)
        tests[*GetParam().marked].baselineMarked = true;
    const std::vector<Comparison> comparisons = CompareTests(tests, kDefaultBaselineShare);
    const Asset& asset = series.records.front().asset;

    std::istringstream text(HistoryText(asset, tests, comparisons));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // The asset, the header, a row per test, the legend.
    ASSERT_EQ(lines.size(), tests.size() + 3);
    const QJsonArray json =
        QJsonDocument::fromJson(QByteArray::fromStdString(HistoryJson(asset, tests, comparisons)))
            .object()
            .value("tests")
            .toArray();
    ASSERT_EQ(json.size(), static_cast<qsizetype>(tests.size()));

    for (std::size_t n = 0; n < tests.size(); ++n) {
        SCOPED_TRACE(n);
        // The test's number, then * for the baseline in use and M for the marked one.
        const std::string number = lines[n + 2].substr(0, lines[n + 2].find(' '));
        const std::string id = std::to_string(tests[n].id);
        ASSERT_EQ(number.rfind(id, 0), 0u) << lines[n + 2];
        const std::string marks = number.substr(id.size());
        const BaselineMarks inText{marks.find('*') != std::string::npos,
                                   marks.find('M') != std::string::npos};
        const QJsonObject object = json[static_cast<qsizetype>(n)].toObject();
        ASSERT_TRUE(object.value("baseline_in_use").isBool());
        ASSERT_TRUE(object.value("baseline_marked").isBool());
        const BaselineMarks inJson{object.value("baseline_in_use").toBool(),
                                   object.value("baseline_marked").toBool()};
        const BaselineMarks expected{n == GetParam().marked.value_or(0), n == GetParam().marked};
        EXPECT_EQ(inText, inJson) << lines[n + 2];
        EXPECT_EQ(inJson, expected);
        // The baseline in use is the test compared with none.
        EXPECT_EQ(object.value("change_from_baseline_percent").isNull(), expected.inUse);
    }
    EXPECT_NE(lines.back().find("* baseline in use"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("M marked as the baseline"), std::string::npos) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Marks, HistoryBaseline,
                         testing::Values(BaselineCase{"NoneMarkedTheFirstIsInUse", std::nullopt},
                                         BaselineCase{"TheFirstMarked", 0},
                                         BaselineCase{"TheThirdMarked", 2}),
                         [](const testing::TestParamInfo<BaselineCase>& info) {
                             return std::string(info.param.name);
                         });

// The verdict names the criterion it was judged by, and says why a test was not assessed.
TEST(StoredTestOutput, NamesTheCriterionAndWhyATestWasNotAssessed) {
    StoredTest test;
    test.id = 3;
    test.assetId = "C-1";
    Acceptance& acceptance = test.figures.acceptance;
    acceptance.criterion = Criterion::NetaTable100_1;
    acceptance.why = NotAssessedWhy::TestedBelowTableVoltage;
    acceptance.tableTestVolts = 1000;
    EXPECT_NE(StoredTestText(test).find("Verdict (ANSI/NETA ATS and MTS, Table 100.1)  not "
                                        "assessed: tested below the 1000 V the table asks"),
              std::string::npos)
        << StoredTestText(test);
    Asset asset;
    asset.id = "C-1";
    asset.kind = AssetKind::Cable;
    const QJsonArray json =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(HistoryJson(asset, {test}, CompareTests({test}, 0.5))))
            .object()
            .value("tests")
            .toArray();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0].toObject().value("criterion").toString(),
              "ANSI/NETA ATS and MTS, Table 100.1");

    acceptance = Acceptance{};
    acceptance.verdict = Verdict::Pass;
    EXPECT_NE(StoredTestText(test).find("Verdict (IEEE 43-2013)  pass\n"), std::string::npos)
        << StoredTestText(test);
}

} // namespace
