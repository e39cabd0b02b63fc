#pragma once
#include "engine/Procedure.h"
#include "engine/ProcedureRunner.h"
#include "history/ProcedureResult.h"

#include <QJsonArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What `procedure run` prints at the end: the steps with their state and figures, the
// step-voltage table, the phase comparison, the flags and the verdict; as aligned text or one
// JSON object.

struct ProcedureReport {
    const Procedure& procedure;
    ProcedureEnd end = ProcedureEnd::None;
    std::vector<StepOutcome> outcomes;                  // parallel to the procedure's steps
    ProcedureResult result;                             // parallel to the procedure's steps
    std::vector<std::optional<std::int64_t>> storedIds; // each step's test in the history
    double stepVoltageDrop = 0.25;
    double phaseRatio = 2.0;
};

// The planned points a test of several did not measure, "V-E at 500 V (step 2), W-E at 500 V
// (step 3)", and the same as [{"step":2,"point":"V-E","volts":500}, ...]; why it is incomplete.
std::string NotMeasuredText(const ProcedureResult& result);
QJsonArray NotMeasuredJson(const ProcedureResult& result);
const char* IncompleteWhy(const ProcedureResult& result);

// Whether the procedure calls for attention: a fail, a test incomplete, a flag, or a step that
// ended early.
bool CallsForAttention(const ProcedureReport& report);

// "completed", "aborted", ... as the text and JSON name how a procedure ended.
const char* ProcedureEndKey(ProcedureEnd end);
// "waiting", "testing", "done", "ended early", ...
const char* StepStateWord(StepState state);

std::string ProcedureReportText(const ProcedureReport& report);
std::string ProcedureReportJson(const ProcedureReport& report);
