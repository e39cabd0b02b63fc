#pragma once
#include "engine/RunAnalysis.h"
#include "history/Acceptance.h"
#include "history/Correction.h"
#include "history/TestRecord.h"

#include <optional>

// The figures of one test as the record states them: the readings at 1 and 10 minutes raw and
// corrected to the reference temperature, the ratios (temperature changes little in a ratio,
// so they are not corrected), and the acceptance verdict.
struct TestFigures {
    std::optional<double> r1min, r10min; // raw, ohms
    std::optional<double> dar, pi;
    Correction correction;
    std::optional<double> r1minCorrected, r10minCorrected;
    Acceptance acceptance;
};

TestFigures FiguresOfTest(const RunFigures& run, const TestRecord& record, double otherReferenceC);
