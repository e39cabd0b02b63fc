#pragma once
#include "engine/RunRecord.h"
#include "history/HistoryStore.h"
#include "history/ProcedureResult.h"

#include <QString>
#include <vector>

class QCustomPlot;

// The plots of an asset's history, drawn alike in the History window and in the reports.

// R(t) of one test for the overlay.
struct TestCurve {
    QString name;
    const std::vector<RunRecord>* readings = nullptr;
};

// The tests' resistance over the minutes since START, on a logarithmic axis.
void ShowCurves(QCustomPlot& plot, const std::vector<TestCurve>& curves);

// The tests' corrected R at 1 min (logarithmic, left), a line per measuring point, and PI
// (right) over their dates, with the IEEE 43-2013 minimums that apply to the asset (rotating
// machines only).
void ShowTrend(QCustomPlot& plot, const Asset& asset, const std::vector<StoredTest>& tests);

// Marks the dates of the step-voltage tests that were flagged on a plot ShowTrend drew.
void MarkStepVoltageFlags(QCustomPlot& plot, const std::vector<StoredStepVoltage>& tests);
// R at the end of each step of a step-voltage test (logarithmic) against the step's voltage, the
// flagged steps marked.
void ShowStepVoltage(QCustomPlot& plot, const StepVoltageFigures& figures);
