// `kesto-cli history`: its text and its JSON state the same facts of every test.
#include "cli/HistoryOutput.h"
#include "cli/DueOutput.h"
#include "history/HistoryFixture.h"
#include "history/RecordKeys.h"
#include "history/TestComparisons.h"

#include <QDateTime>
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

// Holds the two baseline flags of one test as a pair. The pair is read once from the text row and
// once from the JSON object, then built a third time as the expected value, so one comparison
// covers both flags. The flags are separate facts: with no test marked, the first is in use yet
// not marked.
struct BaselineMarks {
    bool inUse = false;
    bool marked = false;
    bool operator==(const BaselineMarks&) const = default;
};

// GoogleTest uses this to print a failed comparison as the two flags, each 0 or 1, rather than as
// raw bytes.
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

// Renders one set of tests through both writers, parses each output back and compares them test by
// test, first with each other and then with the marks the parameter calls for.
TEST_P(HistoryBaseline, TextAndJsonAgreeOnEveryTestsBaselineFields) {
    const Series series = YearlyTests(4, 0.7);
    std::vector<StoredTest> tests;
    // Ids start at 11, so an id never equals its index: a row that showed the position instead of
    // the id would fail the prefix check below.
    for (std::size_t n = 0; n < series.runs.size(); ++n)
        tests.push_back(
            StoredOf(static_cast<std::int64_t>(n) + 11, series.records[n], series.runs[n]));
    // The mark has to be set before CompareTests runs, since the comparisons are worked out from
    // these tests.
    if (GetParam().marked)
        tests[*GetParam().marked].baselineMarked = true;
    // Both writers get this same vector, so a difference between text and JSON can only come from
    // the writing.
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
    // Text that does not parse as JSON gives an empty array, so this stops the test there too, and
    // it keeps the indexing by n below in range.
    ASSERT_EQ(json.size(), static_cast<qsizetype>(tests.size()));

    for (std::size_t n = 0; n < tests.size(); ++n) {
        SCOPED_TRACE(n);
        // The test's number, then * for the baseline in use and M for the marked one.
        const std::string number = lines[n + 2].substr(0, lines[n + 2].find(' '));
        const std::string id = std::to_string(tests[n].id);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // check. It must hold before the next line: substr throws if the id is longer than the
        // number column.
        ASSERT_EQ(number.rfind(id, 0), 0u) << lines[n + 2];
        // What follows the id is the marks: "13*M" with id 13 leaves "*M", which sets both flags.
        const std::string marks = number.substr(id.size());
        const BaselineMarks inText{marks.find('*') != std::string::npos,
                                   marks.find('M') != std::string::npos};
        const QJsonObject object = json[static_cast<qsizetype>(n)].toObject();
        // toBool() gives false for a missing field or another type, so without these two checks an
        // absent field would read as an unmarked test.
        ASSERT_TRUE(object.value("baseline_in_use").isBool());
        ASSERT_TRUE(object.value("baseline_marked").isBool());
        const BaselineMarks inJson{object.value("baseline_in_use").toBool(),
                                   object.value("baseline_marked").toBool()};
        // With no mark, value_or(0) puts the first test in use, while an empty optional equals no
        // index, so no test counts as marked. With index 2 marked, the third test expects both
        // flags and the others neither.
        const BaselineMarks expected{n == GetParam().marked.value_or(0), n == GetParam().marked};
        EXPECT_EQ(inText, inJson) << lines[n + 2];
        EXPECT_EQ(inJson, expected);
        // The baseline in use is the test compared with none.
        EXPECT_EQ(object.value("change_from_baseline_percent").isNull(), expected.inUse);
    }
    EXPECT_NE(lines.back().find("* baseline in use"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("M marked as the baseline"), std::string::npos) << lines.back();
}

// The first two cases have the same test in use and differ only in the mark; the third moves the
// baseline off the first test.
INSTANTIATE_TEST_SUITE_P(Marks, HistoryBaseline,
                         testing::Values(BaselineCase{"NoneMarkedTheFirstIsInUse", std::nullopt},
                                         BaselineCase{"TheFirstMarked", 0},
                                         BaselineCase{"TheThirdMarked", 2}),
                         [](const testing::TestParamInfo<BaselineCase>& info) {
                             // GoogleTest builds the test's name from this, so each case name must
                             // be unique and free of spaces.
                             return std::string(info.param.name);
                         });

// The verdict names the criterion it was judged by, and says why a test was not assessed.
TEST(StoredTestOutput, NamesTheCriterionAndWhyATestWasNotAssessed) {
    StoredTest test;
    test.id = 3;
    test.assetId = "C-1";
    // A reference into the test, so the assignments here and the reset further down change what
    // the writers are given.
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

    // The reset clears the criterion, the reason and the voltage together, so the line expected
    // next is the one a default criterion gives. Its line break shows that nothing follows the
    // verdict.
    acceptance = Acceptance{};
    acceptance.verdict = Verdict::Pass;
    EXPECT_NE(StoredTestText(test).find("Verdict (IEEE 43-2013)  pass\n"), std::string::npos)
        << StoredTestText(test);
}

// A measurement of a test of several names its place; a test of one run has no such fields.
TEST(HistoryJson, NamesTheMeasurementsPlaceOnlyWhereThereIsOne) {
    StoredTest single;
    single.id = 1;
    // Copied before the place is set, so the two tests differ only in id and place, which the
    // comparison of keys at the end relies on.
    StoredTest measurement = single;
    measurement.id = 2;
    measurement.place = MeasurementPlace{"key \"7\"", "motor-phases", 2, "V-E"};
    Asset asset;
    asset.id = "M-1";
    const std::vector<StoredTest> tests = {single, measurement};
    const QJsonArray json =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(HistoryJson(asset, tests, CompareTests(tests, 0.5))))
            .object()
            .value("tests")
            .toArray();
    ASSERT_EQ(json.size(), 2);
    const QJsonObject one = json[0].toObject();
    for (const char* field : {"test_key", "procedure", "step", "point"})
        EXPECT_FALSE(one.contains(field)) << field;
    const QJsonObject placed = json[1].toObject();
    // The quotes inside the key come back unchanged only if the writer escapes them.
    EXPECT_EQ(placed.value("test_key").toString(), "key \"7\"");
    EXPECT_EQ(placed.value("procedure").toString(), "motor-phases");
    EXPECT_EQ(placed.value("step").toInt(), 2);
    EXPECT_EQ(placed.value("point").toString(), "V-E");
    // Besides its place, the fields of a test of one run.
    QJsonObject rest = placed;
    for (const char* field : {"test_key", "procedure", "step", "point"})
        rest.remove(field);
    // keys() returns the names sorted, so the order of writing does not matter; the values are not
    // compared, as the ids differ.
    EXPECT_EQ(rest.keys(), one.keys());
}

// A PI that fails its minimum never reads as the minimum beside its verdict.
TEST(HistoryText, APiJustBelowItsMinimumIsWrittenBelowIt) {
    StoredTest test;
    test.id = 1;
    // With two decimals 1.9951 would round to 2.00, the minimum itself; three decimals give 1.995,
    // which is visibly below it.
    test.figures.pi = 1.9951;
    test.figures.acceptance.minimumPi = 2.0;
    test.figures.acceptance.piMet = false;
    test.figures.acceptance.verdict = Verdict::Fail;
    Asset asset;
    asset.id = "M-1";
    const std::vector<StoredTest> tests = {test};
    const std::string text = HistoryText(asset, tests, CompareTests(tests, 0.5));
    // The two spaces pin the end of the number, so a longer 1.9951 would not match.
    EXPECT_NE(text.find("1.995  "), std::string::npos) << text;
    EXPECT_EQ(text.find("2.00"), std::string::npos) << text;
}

// `due`: its text and its JSON state the same assets, dates and marks, in the same order.
TEST(DueOutput, TextAndJsonAgreeOnEveryAsset) {
    // A fixed local time, used only to fill in a due date: neither writer is given the current
    // time, so the overdue mark comes from the record.
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0));
    const auto at = [](int year, int month, int day) {
        return QDateTime(QDate(year, month, day), QTime(9, 0)).toMSecsSinceEpoch();
    };
    std::vector<DueAsset> due(3);
    due[0].asset.id = "A-1";
    due[0].asset.location = "Hall 2, bay \"C\"";
    due[0].asset.testIntervalMonths = 1;
    // One month after 31 January has no 31st to fall on, so the due date is 29 February, 2024
    // being a leap year.
    due[0].lastTestWallMs = at(2024, 1, 31);
    due[0].dueWallMs = at(2024, 2, 29);
    due[0].overdue = true;
    // An id outside ASCII has to come through both outputs as the same UTF-8 bytes. This asset
    // also has no last test, which leads to the "never" branch below.
    due[1].asset.id = "泵-2";
    due[1].asset.kind = AssetKind::Cable;
    due[1].asset.testIntervalMonths = 3;
    due[1].asset.procedure = "spot";
    due[1].dueWallMs = now.toMSecsSinceEpoch();
    due[2].asset.id = "T-3";
    due[2].asset.kind = AssetKind::Transformer;
    due[2].asset.testIntervalMonths = 12;
    due[2].lastTestWallMs = at(2023, 4, 1);
    due[2].dueWallMs = at(2024, 4, 1);

    std::istringstream text(DueText(due, 30));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), due.size() + 1); // the header, a row per asset
    EXPECT_EQ(lines[0].rfind("asset", 0), 0u) << lines[0];
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(DueJson(due, 30))).object();
    EXPECT_EQ(object.value("within_days").toInt(), 30);
    const QJsonArray json = object.value("assets").toArray();
    ASSERT_EQ(json.size(), static_cast<qsizetype>(due.size()));
    const char* dueDates[] = {"2024-02-29", "2024-03-15", "2024-04-01"};
    // The null entry stands for the asset never tested and selects the branch in the loop; it must
    // match the record whose lastTestWallMs is unset, because the other branch dereferences that
    // field.
    const char* lastTests[] = {"2024-01-31 09:00", nullptr, "2023-04-01 09:00"};
    for (std::size_t n = 0; n < due.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string& line = lines[n + 1];
        const QJsonObject asset = json[static_cast<qsizetype>(n)].toObject();
        EXPECT_EQ(asset.value("id").toString().toStdString(), due[n].asset.id);
        // The space after the id makes the match whole: "A-1" would otherwise also accept a row
        // for "A-10".
        EXPECT_EQ(line.rfind(due[n].asset.id + " ", 0), 0u) << line;
        EXPECT_EQ(asset.value("kind").toString().toStdString(), KeyOf(due[n].asset.kind));
        EXPECT_NE(line.find(KeyOf(due[n].asset.kind)), std::string::npos) << line;
        EXPECT_EQ(asset.value("due").toString(), dueDates[n]);
        EXPECT_NE(line.find(dueDates[n]), std::string::npos) << line;
        // Milliseconds since 1970 do not fit in an int, so the 64-bit toInteger() is needed here.
        EXPECT_EQ(asset.value("due_ms").toInteger(), due[n].dueWallMs);
        if (lastTests[n]) {
            EXPECT_EQ(asset.value("last_test").toString(), lastTests[n]);
            EXPECT_NE(line.find(lastTests[n]), std::string::npos) << line;
            EXPECT_EQ(asset.value("last_test_ms").toInteger(), *due[n].lastTestWallMs);
        } else {
            // A missing key reads as undefined, not null, so these checks require both fields to
            // be present with an explicit null.
            EXPECT_TRUE(asset.value("last_test").isNull());
            EXPECT_TRUE(asset.value("last_test_ms").isNull());
            EXPECT_NE(line.find("never"), std::string::npos) << line;
        }
        EXPECT_EQ(asset.value("overdue").toBool(), due[n].overdue);
        // Comparing the two booleans checks both directions: an overdue row ends with the word,
        // and a row that is not overdue does not.
        EXPECT_EQ(line.ends_with("overdue"), due[n].overdue) << line;
        EXPECT_EQ(asset.value("test_interval_months").toInt(), *due[n].asset.testIntervalMonths);
        EXPECT_EQ(asset.value("procedure").toString().toStdString(), due[n].asset.procedure);
        EXPECT_EQ(asset.value("location").toString().toStdString(), due[n].asset.location);
    }
    // With no assets due, the text still names the window it was asked for, and the JSON lists no
    // entries.
    EXPECT_NE(DueText({}, 7).find("within 7 days"), std::string::npos) << DueText({}, 7);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(DueJson({}, 7)))
                  .object()
                  .value("assets")
                  .toArray()
                  .size(),
              0);
}

} // namespace
