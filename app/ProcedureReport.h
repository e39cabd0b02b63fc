#pragma once
#include "engine/RunRecord.h"
#include "history/HistoryStore.h"
#include "history/ProcedureResult.h"

#include <string>
#include <vector>

// The PDF report of a test of several measurements (a procedure's steps): a section per measuring
// point as the report of one run has it, then the step-voltage figures and the comparison of the
// phases when the test has them, and the test's verdict, its worst point's. Written whole or not
// at all; false when the file could not be written.

struct ReportedMeasurement {
    StoredTest test; // with its place in the test
    std::vector<RunRecord> readings;
};

struct ProcedureReportData {
    Asset asset;
    std::vector<ReportedMeasurement> measurements; // in step order
    ProcedureLimits limits;
    std::string calibrationDue; // of the instrument, when the first measurement's record gives none
};

bool WriteProcedureReport(const ProcedureReportData& data, const std::string& path);
