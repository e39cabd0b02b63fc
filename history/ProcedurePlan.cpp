/*
 * Builds the plan of a procedure, turns it into JSON and back, and words one step for display.
 * Steps count from 0 in the procedure but from 1 in the plan, so index 0 becomes step 1. Reading
 * is all or nothing: one bad entry discards the plan.
 */
#include "history/ProcedurePlan.h"

#include "engine/Format.h"
#include "engine/Utf8Text.h"

#include <QJsonObject>
#include <algorithm>

MeasurementPlace PlaceOfStep(const std::string& testKey, const Procedure& procedure,
                             std::size_t step) {
    // at() throws when `step` is past the last step, so the caller must pass an index within the
    // procedure.
    MeasurementPlace place{testKey, procedure.name, static_cast<int>(step) + 1,
                           procedure.steps.at(step).point};
    for (std::size_t n = 0; n < procedure.steps.size(); ++n)
        place.plan.push_back(
            {static_cast<int>(n) + 1, procedure.steps[n].point, procedure.steps[n].volts});
    return place;
}

QJsonArray PlanJson(const std::vector<PlannedStep>& plan) {
    QJsonArray steps;
    for (const PlannedStep& step : plan) {
        QJsonObject object{{"step", step.step}, {"point", QStringOfUtf8(step.point)}};
        if (step.volts)
            object.insert("volts", *step.volts);
        steps.append(object);
    }
    return steps;
}

std::vector<PlannedStep> PlanOf(const QJsonValue& json) {
    std::vector<PlannedStep> plan;
    for (const QJsonValue value : json.toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue step = object.value("step");
        const QJsonValue point = object.value("point");
        const QJsonValue volts = object.value("volts");
        // Comparing the double with its integer form refuses numbers such as 1.5. A repeated
        // number is refused too, since measurements are matched to the plan by it.
        const bool numbered = step.isDouble() && step.toDouble() == step.toInt() &&
                              step.toInt() >= 1 &&
                              std::ranges::none_of(plan, [&](const PlannedStep& before) {
                                  return before.step == step.toInt();
                              });
        if (!numbered || !point.isString() || !(volts.isUndefined() || volts.isDouble()))
            return {};
        plan.push_back({step.toInt(), point.toString().toStdString(),
                        volts.isDouble() ? std::optional(volts.toInt()) : std::nullopt});
    }
    return plan;
}

std::string PlannedStepText(const PlannedStep& step) {
    const std::string volts = step.volts ? Format(" at %d V", *step.volts) : std::string();
    return Format("%s%s (step %d)", step.point.c_str(), volts.c_str(), step.step);
}
