/*
 * Turns a procedure's report into aligned text or one compact JSON object, and decides whether it
 * calls for attention. Both renderings walk the result's steps and read the outcome at the same
 * index, so the outcomes must be at least as many as the result's steps. The text explains the
 * ending and names its step through EndText and EndingStep, while the JSON gives only the ending's
 * key; both take keys and state words from the same functions. Figures, verdicts and flags come
 * ready from the result: the report's two limits are shown beside the flags, not used to set them.
 */
#include "cli/ProcedureResultOutput.h"

#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/TextColumns.h"
#include "engine/Format.h"
#include "engine/ProcedureRules.h"
#include "history/ProcedurePlan.h"
#include "history/RecordKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Said wherever step-voltage figures are shown: they compare separate runs.
constexpr char kSeparateRuns[] = "each step is a run of its own: the instrument takes no new "
                                 "voltage during a test";

// The sign is printed for a rise too, so a change of -25.04 reads "-25.0 %" and one of 3.2 reads
// "+3.2 %".
std::string PercentOrNone(const std::optional<double>& percent) {
    return percent ? Format("%+.1f %%", *percent) : std::string(kNoValue);
}

// The step at which the procedure ended: the one that ran last for an ending judged from a run;
// for an abort or a lost connection the one cut short, or else the first that never ran.
std::optional<std::size_t> EndingStep(const ProcedureReport& report) {
    const std::vector<StepOutcome>& outcomes = report.outcomes;
    // Refused before anything was sent: the step the instrument's measure time cannot time.
    if (report.end == ProcedureEnd::NoMeasureTime) {
        const std::vector<ProcedureStep>& steps = report.procedure.steps;
        // With durations of 60 s, none and none this stops at index 1, the first step that relies
        // on the instrument's own measure time. When each step has a duration there is no step to
        // name.
        const auto untimed = std::ranges::find_if(
            steps, [](const ProcedureStep& step) { return !step.durationSeconds; });
        return untimed == steps.end()
                   ? std::nullopt
                   : std::optional(static_cast<std::size_t>(untimed - steps.begin()));
    }
    // These endings can come between steps as well as during one, so the last step that ran is not
    // necessarily the one concerned.
    const bool interrupted =
        report.end == ProcedureEnd::Aborted || report.end == ProcedureEnd::ConnectionEnded ||
        report.end == ProcedureEnd::NotStopped || report.end == ProcedureEnd::InstrumentSilent;
    if (interrupted) {
        // A step cut short is looked for first. Done, EndedEarly, NotRun gives index 1 here; Done,
        // NotRun, NotRun finds nothing here and gives index 1 in the second pass.
        for (std::size_t n = 0; n < outcomes.size(); ++n)
            if (outcomes[n].state == StepState::EndedEarly)
                return n;
        for (std::size_t n = 0; n < outcomes.size(); ++n)
            if (outcomes[n].state == StepState::NotRun)
                return n;
        // No step was cut short or left over, for instance when the ending came after the last one
        // was done.
        return std::nullopt;
    }
    // The index is unsigned, so it is compared with 0 before it is lowered: the body sees size - 1
    // down to 0, and an empty list never enters it.
    for (std::size_t n = outcomes.size(); n-- > 0;)
        if (outcomes[n].state == StepState::EndedEarly || outcomes[n].state == StepState::Done)
            return n;
    return std::nullopt;
}

// Opens with the same key the JSON gives as "ended", then adds the step and the reason. A
// completed procedure, or an ending with no step to blame, gets the key alone.
std::string EndText(const ProcedureReport& report) {
    std::string text = ProcedureEndKey(report.end);
    const std::optional<std::size_t> step = EndingStep(report);
    if (!step || report.end == ProcedureEnd::Completed)
        return text;
    // Steps are counted from 1 for the reader: index 1 at point V-E reads " at step 2 (V-E)". The
    // index was mostly found in the outcomes, so it fits here only while they stay parallel to the
    // procedure's steps.
    const std::string at =
        Format(" at step %zu (%s)", *step + 1, report.procedure.steps[*step].point.c_str());
    switch (report.end) {
    case ProcedureEnd::EndedEarly:
        return text + at + ": the instrument stopped before the step's time";
    case ProcedureEnd::Breakdown:
        return text + at + ": a reading fell below a tenth of the one before";
    case ProcedureEnd::BelowLowerLimit:
        return text + at + ": below the lower limit, so no higher voltage was applied";
    case ProcedureEnd::VoltageNotHeld:
        // The tolerance is a fraction, hence the factor 100. Taking the numbers from the rules'
        // constants keeps this sentence true when those are changed.
        return text + at +
               Format(": the monitored voltage was not within %.0f %% of the step's from %.0f s "
                      "past the delay time on (a shorter step's at its last record), or none was "
                      "monitored",
                      kVoltageTolerance * 100, kVoltageDueSeconds);
    case ProcedureEnd::TooFewReadings:
        return text + at +
               Format(": fewer than %d readings, so a breakdown could not be ruled out and no "
                      "further step ran",
                      kReadingsNeeded);
    case ProcedureEnd::LimitNotJudged:
        return text + at +
               ": the last record held no reading to judge the lower limit by, so no higher "
               "voltage was applied";
    case ProcedureEnd::NoMeasureTime:
        return text + at +
               Format(": the step has no duration, and the instrument's measure time is 0, not "
                      "read, or too short for %d readings at its interval, so the instrument "
                      "would not end it as planned; nothing was sent (give the step a duration)",
                      kReadingsNeeded);
    case ProcedureEnd::NotStopped:
        return text + at +
               ": the instrument was not read in the stop state, so no start "
               "command was sent";
    // An abort, a lost connection and a silent instrument come here: the key already says why, so
    // only the step is added.
    default:
        return text + at;
    }
}

// A missing point becomes JSON null, so the key it is stored under stays in the object.
QJsonValue PointJson(const std::optional<PointR1min>& point) {
    if (!point)
        return QJsonValue();
    QJsonObject object;
    object["point"] = JsonString(point->point);
    object["r60_corrected_ohms"] = JsonNumber(point->r1minCorrected);
    return object;
}

} // namespace

// The separator goes in only once there is text before it. An empty list gives an empty string,
// which is why the report checks the list before writing its "Not measured:" heading.
std::string NotMeasuredText(const ProcedureResult& result) {
    std::string text;
    for (const PlannedStep& step : result.notMeasured)
        text += (text.empty() ? "" : ", ") + PlannedStepText(step);
    return text;
}

// Worded to follow an incomplete verdict; it does not look at the verdict itself.
const char* IncompleteWhy(const ProcedureResult& result) {
    return result.planKnown ? "not every point it planned was measured"
                            : "the points it planned are not known";
}

QJsonArray NotMeasuredJson(const ProcedureResult& result) {
    QJsonArray steps;
    for (const PlannedStep& step : result.notMeasured) {
        QJsonObject object;
        object["step"] = step.step;
        object["point"] = JsonString(step.point);
        // Null when the plan gives no voltage for the step, so that it can't be mistaken for 0 V.
        object["volts"] = step.volts ? QJsonValue(*step.volts) : QJsonValue();
        steps.append(object);
    }
    return steps;
}

// An abort, a lost connection, an instrument not stopped and a silent one are not listed: by
// themselves they do not count, though a fail, an incomplete test or a flag still makes such a
// report true. RunProcedure asks this last, after the exit statuses that take precedence. A new
// kind of ending counts here only once it is added.
bool CallsForAttention(const ProcedureReport& report) {
    return report.result.verdict == Verdict::Fail || report.result.verdict == Verdict::Incomplete ||
           report.result.Flagged() || report.end == ProcedureEnd::EndedEarly ||
           report.end == ProcedureEnd::Breakdown || report.end == ProcedureEnd::BelowLowerLimit ||
           report.end == ProcedureEnd::VoltageNotHeld ||
           report.end == ProcedureEnd::TooFewReadings ||
           report.end == ProcedureEnd::LimitNotJudged || report.end == ProcedureEnd::NoMeasureTime;
}

// These words go into the JSON as well as the text, so rewording one changes what a program
// reading the output has to match. With no default case, a compiler can warn when a new ending has
// no word.
const char* ProcedureEndKey(ProcedureEnd end) {
    switch (end) {
    case ProcedureEnd::None:
        return "under way";
    case ProcedureEnd::Completed:
        return "completed";
    case ProcedureEnd::EndedEarly:
        return "ended early";
    case ProcedureEnd::Breakdown:
        return "breakdown";
    case ProcedureEnd::BelowLowerLimit:
        return "below the lower limit";
    case ProcedureEnd::Aborted:
        return "aborted";
    case ProcedureEnd::ConnectionEnded:
        return "connection ended";
    case ProcedureEnd::NotStopped:
        return "instrument not stopped";
    case ProcedureEnd::InstrumentSilent:
        return "instrument silent";
    case ProcedureEnd::VoltageNotHeld:
        return "voltage not held";
    case ProcedureEnd::TooFewReadings:
        return "too few readings";
    case ProcedureEnd::LimitNotJudged:
        return "lower limit not judged";
    case ProcedureEnd::NoMeasureTime:
        return "no measure time";
    }
    // Reached only by a value that is none of the endings above.
    return "";
}

// Serves both the State column and the JSON's "state", so the same care with rewording applies.
const char* StepStateWord(StepState state) {
    switch (state) {
    case StepState::Waiting:
        return "waiting";
    case StepState::Asking:
        return "asking";
    case StepState::Setting:
        return "setting";
    case StepState::Testing:
        return "testing";
    case StepState::Discharging:
        return "discharging";
    case StepState::Done:
        return "done";
    case StepState::EndedEarly:
        return "ended early";
    case StepState::NotRun:
        return "not run";
    }
    return "";
}

std::string ProcedureReportText(const ProcedureReport& report) {
    const ProcedureResult& result = report.result;
    std::string text =
        Format("Procedure %s: %s\n", report.procedure.name.c_str(), EndText(report).c_str());
    // The headings are a row like the others, so they are aligned together with the values. A new
    // column needs its cell here and in the rows below, and the array size raised.
    std::vector<std::array<std::string, 9>> rows = {
        {"Step", "Point", "Voltage", "State", "R 1 min", "R 1 min corr.", "DAR", "PI", "Verdict"}};
    for (std::size_t n = 0; n < result.steps.size(); ++n) {
        const StepResult& step = result.steps[n];
        // A step without figures still gets its row, with the no-value mark in each figure column
        // and under Verdict, so the numbering has no gaps.
        const std::optional<TestFigures>& f = step.figures;
        rows.push_back({std::to_string(n + 1), step.step.point, Format("%d V", step.step.volts),
                        StepStateWord(report.outcomes[n].state),
                        OhmsOrNone(f ? f->r1min : std::nullopt),
                        OhmsOrNone(f ? f->r1minCorrected : std::nullopt),
                        RatioOrNone(f ? f->dar : std::nullopt, kDarRatio),
                        RatioOrNone(f ? f->pi : std::nullopt, kPiRatio),
                        f ? VerdictWord(f->acceptance.verdict) : kNoValue});
    }
    text += AlignedRows(rows);
    if (result.stepVoltage) {
        text += Format("Step voltage (%s):\n", kSeparateRuns);
        std::vector<std::array<std::string, 4>> steps;
        for (const StepVoltageFigures::Step& step : result.stepVoltage->steps)
            steps.push_back({Format("  %.0f V", step.volts), OhmsOrNone(step.ohms),
                             PercentOrNone(step.changePercent), step.flagged ? "flagged" : ""});
        text += AlignedRows(steps);
        // The drop limit is a fraction and the changes are percentages already, so only the limit
        // is multiplied: 0.25 reads "more than 25 %".
        text += Format("  lowest to highest voltage %s; flagged when R falls more than %.0f %% "
                       "from one step to the next (this program's choice)\n",
                       PercentOrNone(result.stepVoltage->lowestToHighestPercent).c_str(),
                       report.stepVoltageDrop * 100);
    }
    if (result.phases)
        text += Format("Phases to earth: lowest %s %s, highest %s %s, ratio %s%s (flagged "
                       "above %.1f, this program's choice)\n",
                       result.phases->lowest->point.c_str(),
                       OhmsOrNone(result.phases->lowest->r1minCorrected).c_str(),
                       result.phases->highest->point.c_str(),
                       OhmsOrNone(result.phases->highest->r1minCorrected).c_str(),
                       RatioText(*result.phases->ratio, {&report.phaseRatio, 1}).c_str(),
                       result.phases->flagged ? ": flagged" : "", report.phaseRatio);
    // Ends up at the last step that has figures, whose criterion is named after the verdict. It
    // stays null when no step has any, and then no criterion is given.
    const StepResult* judged = nullptr;
    for (const StepResult& step : result.steps)
        if (step.figures)
            judged = &step;
    if (!result.notMeasured.empty())
        text += "Not measured: " + NotMeasuredText(result) + "\n";
    // An incomplete test gets the reason in place of "the worst point's", since points that were
    // not measured could have been worse.
    text += result.verdict == Verdict::Incomplete
                ? Format("Verdict: %s, %s", VerdictWord(result.verdict), IncompleteWhy(result))
                : Format("Verdict, the worst point's: %s", VerdictWord(result.verdict));
    if (judged)
        text += Format(" (%s)", CriterionName(judged->figures->acceptance.criterion));
    // Ends the verdict line, which has been left open so far for the criterion and the flag.
    return text + (result.Flagged() ? "; flagged\n" : "\n");
}

std::string ProcedureReportJson(const ProcedureReport& report) {
    const ProcedureResult& result = report.result;
    QJsonArray steps;
    for (std::size_t n = 0; n < result.steps.size(); ++n) {
        const StepResult& step = result.steps[n];
        const StepOutcome& outcome = report.outcomes[n];
        QJsonObject object;
        object["step"] = static_cast<int>(n + 1);
        object["point"] = JsonString(step.step.point);
        object["volts"] = step.step.volts;
        object["state"] = StepStateWord(outcome.state);
        // The list of ids may be shorter than the steps, so its length is checked first. Null
        // stands for a step with no stored test, as when there is no history or storing failed.
        // JSON numbers are doubles, which hold whole ids exactly up to 2^53.
        object["test_id"] = n < report.storedIds.size() && report.storedIds[n]
                                ? QJsonValue(static_cast<double>(*report.storedIds[n]))
                                : QJsonValue();
        object["end_ohms"] = JsonNumber(step.step.endOhms);
        // Without figures these keys are left out altogether, not set to null, so a reader must
        // test for their presence.
        if (const std::optional<TestFigures>& f = step.figures) {
            object["r60_ohms"] = JsonNumber(f->r1min);
            object["r600_ohms"] = JsonNumber(f->r10min);
            object["r60_corrected_ohms"] = JsonNumber(f->r1minCorrected);
            object["dar"] = JsonNumber(f->dar);
            object["pi"] = JsonNumber(f->pi);
            object["verdict"] = JsonString(KeyOf(f->acceptance.verdict));
            object["criterion"] = CriterionName(f->acceptance.criterion);
        }
        steps.append(object);
    }
    QJsonObject object;
    object["procedure"] = JsonString(report.procedure.name);
    object["ended"] = ProcedureEndKey(report.end);
    object["steps"] = steps;
    if (result.stepVoltage) {
        QJsonArray ends;
        for (const StepVoltageFigures::Step& step : result.stepVoltage->steps) {
            QJsonObject end;
            end["volts"] = step.volts;
            end["ohms"] = JsonNumber(step.ohms);
            end["change_percent"] = JsonNumber(step.changePercent);
            end["flagged"] = step.flagged;
            ends.append(end);
        }
        QJsonObject stepVoltage;
        stepVoltage["steps"] = ends;
        stepVoltage["lowest_to_highest_percent"] =
            JsonNumber(result.stepVoltage->lowestToHighestPercent);
        // A fraction such as 0.25, unlike the "change_percent" values beside it, where the same
        // fall would be -25.
        stepVoltage["drop_limit"] = report.stepVoltageDrop;
        stepVoltage["flagged"] = result.stepVoltage->flagged;
        stepVoltage["note"] = kSeparateRuns;
        object["step_voltage"] = stepVoltage;
    } else {
        // The key is present either way, null when there is no step-voltage comparison; "phases"
        // below follows the same rule.
        object["step_voltage"] = QJsonValue();
    }
    if (result.phases) {
        QJsonObject phases;
        phases["lowest"] = PointJson(result.phases->lowest);
        phases["highest"] = PointJson(result.phases->highest);
        phases["ratio"] = JsonNumber(result.phases->ratio);
        phases["ratio_limit"] = report.phaseRatio;
        phases["flagged"] = result.phases->flagged;
        object["phases"] = phases;
    } else {
        object["phases"] = QJsonValue();
    }
    object["verdict"] = JsonString(KeyOf(result.verdict));
    object["not_measured"] = NotMeasuredJson(result);
    object["plan_known"] = result.planKnown;
    object["flagged"] = result.Flagged();
    // The same judgement RunProcedure takes its flagged exit status from, so the two agree unless
    // another exit status came first.
    object["attention"] = CallsForAttention(report);
    // Compact output has no line breaks of its own, so the report is one line closed by the
    // newline added here. QJsonObject sorts its keys, so the order of the assignments above does
    // not show.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}
