/*
 * Writes an asset's stored tests as a table or a JSON object, and a short account of a single
 * stored test. HistoryText and HistoryJson take the tests and their comparisons as parallel lists,
 * entry i of one belonging to entry i of the other, and make a row or an object of each pair. Both
 * then add the tests made of several measurements, which TestsOfSeveral groups from the same list;
 * the groups hold pointers to the tests, so the tests must outlive them. The table shows words
 * (VerdictWord, EndingWord) where the JSON takes its keys from KeyOf, so a changed wording leaves
 * the JSON alone.
 */
#include "cli/HistoryOutput.h"

#include "cli/FiguresOutput.h"
#include "cli/ProcedureResultOutput.h"
#include "cli/TextColumns.h"
#include "engine/Format.h"
#include "history/ProcedureResult.h"
#include "history/RecordKeys.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>

namespace {

// After a test's number: the baseline in use, and the test marked as the baseline.
constexpr char kInUseMark[] = "*";
// Both marks can follow one number: test 12, marked and in use, reads "12*M".
constexpr char kMarkedMark[] = "M";

// "at 40 °C", or "×0.25" for a factor the engineer typed.
std::string CorrectionNote(const Correction& correction) {
    // A correction flagged as typed but without a factor falls through to the reference
    // temperature. The factor keeps three significant digits: 1.2345 is shown as "×1.23".
    if (correction.typed && correction.factor)
        return Format("×%.3g", *correction.factor);
    return Format("at %g °C", correction.referenceC);
}

// Tells apart a point that has no baseline (kNoBaselineOfPoint) from a change that cannot be
// worked out (kNoValue), so the first must be asked first. Otherwise the change is a signed whole
// percentage, with "!" when the test is below the baseline's share: -37.6 gives "-38 % !".
std::string ChangeText(const Comparison& comparison) {
    if (comparison.NoBaseline())
        return kNoBaselineOfPoint;
    if (!comparison.fromBaseline || !comparison.fromBaseline->r1minPercent)
        return kNoValue;
    return Format("%+.0f %%%s", *comparison.fromBaseline->r1minPercent,
                  comparison.belowBaseline ? " !" : "");
}

// HistoryText asks for the word only when the ending is not Stopped, since a normal stop needs no
// remark in the table.
const char* EndingWord(RunEnding ending) {
    switch (ending) {
    case RunEnding::LineLost:
        return "line lost";
    case RunEnding::Interrupted:
        return "interrupted";
    case RunEnding::StopUnconfirmed:
        return "stop not confirmed";
    case RunEnding::Stopped:
        break;
    }
    return "stopped";
}

} // namespace

// Only the verdict and the points not measured are read, which the limits of the flags do not
// change.
std::vector<TestOfSeveral> TestsOfSeveral(const std::vector<StoredTest>& tests) {
    std::vector<TestOfSeveral> found;
    // Taken by non-const reference so that each list can be moved into the result. The result must
    // be worked out before that move, which leaves the list empty.
    for (std::vector<const StoredTest*>& measurements : MeasurementsByTest(tests)) {
        ProcedureResult result = ResultOfStored(measurements, ProcedureLimits{});
        found.emplace_back(std::move(measurements), std::move(result));
    }
    return found;
}

std::string TestOfSeveralText(const std::vector<const StoredTest*>& measurements,
                              const ProcedureResult& result) {
    // The list must not be empty and its first measurement must have a place; neither is checked.
    // The procedure and the date of the whole test are those of this first measurement.
    const MeasurementPlace& place = *measurements.front()->place;
    std::string ids;
    for (const StoredTest* measurement : measurements)
        ids += (ids.empty() ? "" : ", ") + std::to_string(measurement->id);
    // Measurements 4, 5 and 6 read "(tests 4, 5, 6)", a single one "(test 4)".
    std::string text =
        Format("%s of %s (test%s %s): %s", place.procedure.c_str(),
               DateText(measurements.front()->startWallMs).c_str(),
               measurements.size() > 1 ? "s" : "", ids.c_str(), VerdictWord(result.verdict));
    if (result.verdict == Verdict::Incomplete)
        text += Format(", %s", IncompleteWhy(result));
    // Asked whatever the verdict is, so points left out are named beside a fail as well.
    if (!result.notMeasured.empty())
        text += "; not measured: " + NotMeasuredText(result);
    return text + "\n";
}

QJsonObject TestOfSeveralJson(const std::vector<const StoredTest*>& measurements,
                              const ProcedureResult& result) {
    QJsonArray ids;
    // JSON numbers are written from doubles here, which hold whole numbers exactly up to 2^53.
    for (const StoredTest* measurement : measurements)
        ids.append(static_cast<double>(measurement->id));
    QJsonObject object;
    object["test_key"] = JsonString(measurements.front()->place->testKey);
    object["procedure"] = JsonString(measurements.front()->place->procedure);
    object["test_ids"] = ids;
    object["verdict"] = JsonString(KeyOf(result.verdict));
    object["not_measured"] = NotMeasuredJson(result);
    object["plan_known"] = result.planKnown;
    return object;
}

QJsonObject AssetJson(const Asset& asset) {
    QJsonObject object;
    object["id"] = JsonString(asset.id);
    object["description"] = JsonString(asset.description);
    object["location"] = JsonString(asset.location);
    object["kind"] = JsonString(KeyOf(asset.kind));
    object["rated_kv"] = JsonNumber(asset.ratedKv);
    // A default QJsonValue is null, so the key stays in the object when the asset has no class or
    // winding; a reader can count on finding it.
    object["class"] =
        asset.insulationClass ? JsonString(KeyOf(*asset.insulationClass)) : QJsonValue();
    object["winding"] = asset.winding ? JsonString(KeyOf(*asset.winding)) : QJsonValue();
    return object;
}

// `comparison` must be the one made for this very test; nothing here can tell if it is another's.
QJsonObject TestJson(const StoredTest& test, const Comparison& comparison) {
    const TestFigures& f = test.figures;
    QJsonObject object;
    object["id"] = static_cast<double>(test.id);
    // The text is cut to the minute and in local time; start_ms is the exact moment, for sorting
    // or for telling apart tests begun in the same minute.
    object["start"] = JsonString(DateText(test.startWallMs));
    object["start_ms"] = static_cast<double>(test.startWallMs);
    object["purpose"] = JsonString(KeyOf(test.conditions.purpose));
    object["test_volts"] = JsonNumber(test.conditions.testVolts);
    object["ambient_c"] = JsonNumber(test.conditions.ambientC);
    object["insulation_c"] = JsonNumber(test.conditions.insulationC);
    object["humidity_percent"] = JsonNumber(test.conditions.humidityPercent);
    object["operator"] = JsonString(test.conditions.operatorName);
    object["r60_ohms"] = JsonNumber(f.r1min);
    object["r600_ohms"] = JsonNumber(f.r10min);
    object["reference_c"] = f.correction.referenceC;
    object["factor"] = JsonNumber(f.correction.factor);
    object["factor_typed"] = f.correction.typed;
    object["r60_corrected_ohms"] = JsonNumber(f.r1minCorrected);
    object["dar"] = JsonNumber(f.dar);
    object["pi"] = JsonNumber(f.pi);
    object["verdict"] = JsonString(KeyOf(f.acceptance.verdict));
    object["criterion"] = CriterionName(f.acceptance.criterion);
    object["baseline_in_use"] = comparison.baselineInUse;
    object["baseline_marked"] = test.baselineMarked;
    object["duration_s"] = test.durationSeconds;
    object["ending"] = JsonString(KeyOf(test.ending));
    // Null in two cases: there is no comparison with a baseline, or there is one but without a
    // percentage for R at 1 min.
    object["change_from_baseline_percent"] =
        comparison.fromBaseline ? JsonNumber(comparison.fromBaseline->r1minPercent) : QJsonValue();
    object["below_baseline"] = comparison.belowBaseline;
    object["no_baseline_for_point"] = comparison.NoBaseline();
    // Unlike the figures above, which become null, these four keys are left out altogether for a
    // test that was not part of a procedure.
    if (const std::optional<MeasurementPlace>& place = test.place) {
        object["test_key"] = JsonString(place->testKey);
        object["procedure"] = JsonString(place->procedure);
        object["step"] = place->step;
        object["point"] = JsonString(place->point);
    }
    return object;
}

// `format` must hold exactly one conversion, for a double, such as "%.1f °C".
std::string NumberOrNone(const std::optional<double>& value, const char* format) {
    return value ? Format(format, *value) : kNoValue;
}

// Each criterion other than Ieee43 gets the table's name, so a new one needs a case of its own
// here.
const char* CriterionName(Criterion criterion) {
    return criterion == Criterion::Ieee43 ? "IEEE 43-2013" : "ANSI/NETA ATS and MTS, Table 100.1";
}

// The note starts with its own colon, to be set straight after the verdict's word, and is empty
// when there is no reason to give. For a table voltage of 500 it adds ": tested below the 500 V
// the table asks for the rating".
std::string NotAssessedNote(const Acceptance& acceptance) {
    switch (acceptance.why) {
    case NotAssessedWhy::RatedAboveTable:
        return ": rated above 2,500 V, the table asks a test voltage above the instrument's 1,000 "
               "V";
    case NotAssessedWhy::TestedBelowTableVoltage:
        return Format(": tested below the %.0f V the table asks for the rating",
                      acceptance.tableTestVolts.value_or(0));
    case NotAssessedWhy::None:
        break;
    }
    return {};
}

std::string DateText(std::int64_t wallMs) {
    // Qt converts to the local time zone here, so the same test can show another hour on a
    // computer set to another zone.
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString("yyyy-MM-dd HH:mm").toStdString();
}

const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::Incomplete:
        return "incomplete";
    case Verdict::NotAssessed:
        break;
    }
    // Outside the switch, so that NotAssessed and a value that is no enumerator both end here,
    // while the compiler can still warn of a verdict without a case.
    return "not assessed";
}

std::string HistoryText(const Asset& asset, const std::vector<StoredTest>& tests,
                        const std::vector<Comparison>& comparisons) {
    // Row 0 is the header, so test i stands in row i + 1. The 11 of the array is also that of
    // `widths` below; a new column has to change both.
    std::vector<std::array<std::string, 11>> rows = {{"test", "date", "purpose", "volts", "ambient",
                                                      "insulation", "R 1 min", "corrected", "DAR",
                                                      "PI", "verdict"}};
    // The last column is kept apart from the rows because it is written without padding. It has a
    // header of its own, so changes[r] belongs to rows[r].
    std::vector<std::string> changes = {"from baseline"};
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const StoredTest& test = tests[i];
        const TestFigures& f = test.figures;
        // The note says what the value was corrected by and is added only to a value; without one
        // the cell is a bare kNoValue.
        const std::string corrected =
            f.r1minCorrected ? OhmsOrNone(f.r1minCorrected) + " " + CorrectionNote(f.correction)
                             : kNoValue;
        // A test that did not end with a normal stop carries its ending behind the verdict, as in
        // "fail (line lost)", since its figures may come from a shorter run.
        rows.push_back(
            {Format("%lld%s%s", static_cast<long long>(test.id),
                    comparisons[i].baselineInUse ? kInUseMark : "",
                    test.baselineMarked ? kMarkedMark : ""),
             DateText(test.startWallMs), std::string(KeyOf(test.conditions.purpose)),
             NumberOrNone(test.conditions.testVolts, "%.0f V"),
             NumberOrNone(test.conditions.ambientC, "%.1f °C"),
             NumberOrNone(test.conditions.insulationC, "%.1f °C"), OhmsOrNone(f.r1min), corrected,
             RatioOrNone(f.dar, kDarRatio), RatioOrNone(f.pi, kPiRatio),
             test.ending == RunEnding::Stopped
                 ? std::string(VerdictWord(f.acceptance.verdict))
                 : Format("%s (%s)", VerdictWord(f.acceptance.verdict), EndingWord(test.ending))});
        changes.push_back(ChangeText(comparisons[i]));
    }
    // The widths start at zero and take in the header row too, so a column is never narrower than
    // its title.
    std::array<std::size_t, 11> widths{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Columns(row[c]));
    std::string text = Format("%s", asset.id.c_str());
    if (!asset.description.empty())
        text += " — " + asset.description;
    if (!asset.location.empty())
        text += " (" + asset.location + ")";
    text += "\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            text += Padded(rows[r][c], widths[c]) + "  ";
        text += changes[r] + "\n";
    }
    // The legend takes its marks from the constants used in the rows, so the two cannot drift
    // apart; the "!" is written out here and in ChangeText and must be changed in both.
    text += Format("%s baseline in use (the marked test, else the first); %s marked as the "
                   "baseline; ! corrected R at 1 min below the history's share of the baseline's\n",
                   kInUseMark, kMarkedMark);
    const auto testsOfSeveral = TestsOfSeveral(tests);
    // The heading is left out when there are no such tests, whereas HistoryJson then gives an
    // empty array.
    if (!testsOfSeveral.empty())
        text += "Tests of several measurements, each as a whole:\n";
    for (const auto& [measurements, result] : testsOfSeveral)
        text += "  " + TestOfSeveralText(measurements, result);
    return text;
}

std::string HistoryJson(const Asset& asset, const std::vector<StoredTest>& tests,
                        const std::vector<Comparison>& comparisons) {
    QJsonArray list;
    for (std::size_t i = 0; i < tests.size(); ++i)
        list.append(TestJson(tests[i], comparisons[i]));
    QJsonObject object;
    object["asset"] = AssetJson(asset);
    object["tests"] = list;
    QJsonArray testsOfSeveral;
    for (const auto& [measurements, result] : TestsOfSeveral(tests))
        testsOfSeveral.append(TestOfSeveralJson(measurements, result));
    object["tests_of_several"] = testsOfSeveral;
    // Compact form holds no line breaks of its own, so the object is one line, ended by the LF
    // added here.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string StoredTestText(const StoredTest& test) {
    const TestFigures& f = test.figures;
    std::string text = Format("Stored in the history as test %lld of %s.\n",
                              static_cast<long long>(test.id), test.assetId.c_str());
    // Without a corrected value the whole line is dropped, not shown as kNoValue.
    if (f.r1minCorrected)
        text += Format("R at 1 min %s  %s\n", CorrectionNote(f.correction).c_str(),
                       OhmsOrNone(f.r1minCorrected).c_str());
    text += Format("Verdict (%s)  %s%s\n", CriterionName(f.acceptance.criterion),
                   VerdictWord(f.acceptance.verdict), NotAssessedNote(f.acceptance).c_str());
    return text;
}

// Adds to an object the caller has begun, under the names TestJson uses, except that the number is
// "test_id" here and "id" there.
void AddStoredTestFields(JsonFields& fields, const StoredTest& test) {
    fields.Add("test_id", static_cast<double>(test.id))
        .Add("asset", JsonString(test.assetId))
        .Add("reference_c", test.figures.correction.referenceC)
        .Add("r60_corrected_ohms", JsonNumber(test.figures.r1minCorrected))
        .Add("verdict", JsonString(KeyOf(test.figures.acceptance.verdict)))
        .Add("criterion", CriterionName(test.figures.acceptance.criterion));
}
