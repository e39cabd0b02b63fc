#pragma once
#include "cli/JsonText.h"
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "history/ProcedureResult.h"
#include "history/StoreErrorText.h"

#include <QJsonObject>
#include <string>
#include <vector>

// An asset's tests as kesto-cli prints them, and the words of the history's outcomes (with
// StoreErrorText, which kesto-report shares).

// Where a test has no baseline to be compared with: the baseline did not measure its point.
inline constexpr char kNoBaselineOfPoint[] = "no baseline for this point";

// "2024-01-05 09:15": a time of the history in local time.
std::string DateText(std::int64_t wallMs);

// A figure in `format` (printf's, one double), or kNoValue.
std::string NumberOrNone(const std::optional<double>& value, const char* format);

// "pass", "fail", "not assessed", "incomplete".
const char* VerdictWord(Verdict verdict);
// "IEEE 43-2013", or NETA's table.
const char* CriterionName(Criterion criterion);
// Why a test was not assessed besides a missing figure (": rated above ..."), or empty.
std::string NotAssessedNote(const Acceptance& acceptance);

// One aligned row per test under a header, oldest first; `comparisons` runs parallel to `tests`.
std::string HistoryText(const Asset& asset, const std::vector<StoredTest>& tests,
                        const std::vector<Comparison>& comparisons);

// The objects of HistoryJson: the asset, and one test with its comparison.
QJsonObject AssetJson(const Asset& asset);
QJsonObject TestJson(const StoredTest& test, const Comparison& comparison);

// {"asset":{...},"tests":[{...},...],"tests_of_several":[{...},...]} on one line; a measurement
// of a test of several adds its test_key, procedure, step and point, and each test of several
// is listed as a whole: its test_key, procedure, test_ids, verdict, not_measured and plan_known.
std::string HistoryJson(const Asset& asset, const std::vector<StoredTest>& tests,
                        const std::vector<Comparison>& comparisons);

// Each test of several among an asset's tests as a whole: its measurements and its result.
using TestOfSeveral = std::pair<std::vector<const StoredTest*>, ProcedureResult>;
std::vector<TestOfSeveral> TestsOfSeveral(const std::vector<StoredTest>& tests);
// "motor-phases of 2024-01-05 09:15 (tests 4, 5): incomplete, not every point it planned was
// measured; not measured: W-E at 500 V (step 3)", LF ended.
std::string TestOfSeveralText(const std::vector<const StoredTest*>& measurements,
                              const ProcedureResult& result);

// The same as HistoryJson lists it: test_key, procedure, test_ids, verdict, not_measured and
// plan_known.
QJsonObject TestOfSeveralJson(const std::vector<const StoredTest*>& measurements,
                              const ProcedureResult& result);

// What `run` adds to its figures once the run is stored: the test's number, the corrected
// resistance and the verdict.
std::string StoredTestText(const StoredTest& test);
void AddStoredTestFields(JsonFields& fields, const StoredTest& test);
