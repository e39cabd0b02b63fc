#pragma once
#include "engine/Procedure.h"
#include "history/TestRecord.h"

#include <QJsonArray>
#include <cstddef>
#include <string>
#include <vector>

// The plan of a test of several: every step of its procedure, kept with each measurement.

// The place of step `step` (from 0) of `procedure` in the test `testKey`, with the plan.
MeasurementPlace PlaceOfStep(const std::string& testKey, const Procedure& procedure,
                             std::size_t step);

// The plan as the journals' test files and the history keep it: [{"step":1,"point":"U-E",
// "volts":500}, ...], "volts" left out where it is not known.
QJsonArray PlanJson(const std::vector<PlannedStep>& plan);
// The plan read back; anything but an array of steps that each have a step number and a point
// (an empty array, a step without its number or with another's, another value) gives none: a
// plan not known.
std::vector<PlannedStep> PlanOf(const QJsonValue& json);

// "V-E at 500 V (step 2)": a planned step as the outputs name it.
std::string PlannedStepText(const PlannedStep& step);
