/*
 * Turns a run's figures into an aligned table or a JSON object. Both forms take the IEEE 43 answer
 * from one function, so they agree on it, and both keep a place for a figure that could not be
 * had: kNoValue in the table, null in the object. FiguresJson only writes out what FiguresFields
 * collects, so a field added there reaches both the plain object and the callers that extend it.
 */
#include "cli/FiguresOutput.h"

#include "cli/JsonText.h"
#include "cli/TextColumns.h"
#include "engine/Format.h"
#include "engine/OhmsText.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// An empty grade means the row has no third column; a grade of kNoValue still takes one.
struct Line {
    const char* label;
    std::string value;
    std::string grade;
};

Line Ratio(const char* label, const std::optional<double>& ratio, const RatioScale& scale) {
    if (!ratio)
        return {label, kNoValue, kNoValue};
    return {label, scale.text(*ratio), GradeWord(scale.grade(*ratio))};
}

// What the IEEE 43-2013 line says of the PI: nullptr where there is no PI to judge.
const char* IeeeVerdict(const RunFigures& figures) {
    // The waiver goes first: a waived run with a PI of 1.5 reads "not required", where the test
    // below would say "not met".
    if (figures.piWaived)
        return "not required";
    // The minimum itself passes: against 2.0, a PI of 2.0 is met and one of 1.99 is not.
    if (figures.pi)
        return *figures.pi >= kIeeeMinimumPi ? "met" : "not met";
    return nullptr;
}

// A missing ratio does not reach the grading function, and its key stays in the object as null.
QJsonValue OptionalGrade(const std::optional<double>& ratio, Grade (*grade)(double)) {
    return ratio ? JsonString(GradeWord(grade(*ratio))) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::string OhmsOrNone(const std::optional<double>& ohms) {
    return ohms ? OhmsText(*ohms) : kNoValue;
}

std::string RatioOrNone(const std::optional<double>& ratio, const RatioScale& scale) {
    return ratio ? scale.text(*ratio) : kNoValue;
}

const char* GradeWord(Grade grade) {
    switch (grade) {
    case Grade::Dangerous:
        return "dangerous";
    case Grade::Questionable:
        return "questionable";
    case Grade::Good:
        return "good";
    case Grade::Excellent:
        return "excellent";
    }
    return "";
}

std::string FiguresText(const RunFigures& figures) {
    const char* verdict = IeeeVerdict(figures);
    const std::string ieee = !verdict           ? kNoValue
                             : figures.piWaived ? "not required: R at 1 min > 5,000 MΩ"
                                                : verdict;
    const std::vector<Line> lines = {
        {"R at 15 s", OhmsOrNone(figures.r15), ""},
        {"R at 30 s", OhmsOrNone(figures.r30), ""},
        {"R at 1 min", OhmsOrNone(figures.r60), ""},
        {"R at 10 min", OhmsOrNone(figures.r600), ""},
        Ratio("DAR (R60/R30)", figures.dar, kDarRatio),
        Ratio("DAR (R60/R15)", figures.dar15, kDarRatio),
        Ratio("PI (R600/R60)", figures.pi, kPiRatio),
        {"IEEE 43-2013", Format("PI ≥ %.1f", kIeeeMinimumPi), ieee},
    };
    // Both widths must be known before the first row is written. They come from Columns, not
    // size(), since "Ω", "≥" and "—" take more than one byte each in UTF-8.
    std::size_t labelColumns = 0;
    std::size_t valueColumns = 0;
    for (const Line& line : lines) {
        labelColumns = std::max(labelColumns, Columns(line.label));
        valueColumns = std::max(valueColumns, Columns(line.value));
    }
    std::string text;
    for (const Line& line : lines) {
        std::string row = Padded(line.label, labelColumns) + "  ";
        // The value is padded only where a grade follows, so the resistance rows get no padding at
        // their end.
        row +=
            line.grade.empty() ? line.value : Padded(line.value, valueColumns) + "  " + line.grade;
        text += row + "\n";
    }
    return text;
}

std::string FiguresJson(const RunFigures& figures) {
    return FiguresFields(figures).Text() + "\n";
}

JsonFields FiguresFields(const RunFigures& figures) {
    const char* verdict = IeeeVerdict(figures);
    return JsonFields()
        .Add("r15_ohms", JsonNumber(figures.r15))
        .Add("r30_ohms", JsonNumber(figures.r30))
        .Add("r60_ohms", JsonNumber(figures.r60))
        .Add("r600_ohms", JsonNumber(figures.r600))
        .Add("dar", JsonNumber(figures.dar))
        .Add("dar_grade", OptionalGrade(figures.dar, GradeAbsorptionRatio))
        .Add("dar15", JsonNumber(figures.dar15))
        .Add("dar15_grade", OptionalGrade(figures.dar15, GradeAbsorptionRatio))
        .Add("pi", JsonNumber(figures.pi))
        .Add("pi_grade", OptionalGrade(figures.pi, GradePolarisationIndex))
        .Add("ieee43_minimum_pi", kIeeeMinimumPi)
        .Add("ieee43", verdict ? JsonString(verdict) : QJsonValue(QJsonValue::Null));
}
