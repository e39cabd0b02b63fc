/*
 * Assembles a test's figures in a fixed order: the correction comes first, the corrected
 * resistances need its factor, and the acceptance judges the corrected one-minute value with the
 * uncorrected PI.
 */
#include "history/TestFigures.h"

namespace {

// Without a reading or a factor there is no result, so a raw value never stands in for a corrected
// one.
std::optional<double> Corrected(std::optional<double> ohms, const Correction& correction) {
    if (!ohms || !correction.factor)
        return std::nullopt;
    return *ohms * *correction.factor;
}

} // namespace

TestFigures FiguresOfTest(const RunFigures& run, const TestRecord& record, double otherReferenceC) {
    TestFigures figures;
    figures.r1min = run.r60;
    figures.r10min = run.r600;
    figures.dar = run.dar;
    figures.pi = run.pi;
    figures.correction = CorrectionFor(record, otherReferenceC);
    figures.r1minCorrected = Corrected(run.r60, figures.correction);
    figures.r10minCorrected = Corrected(run.r600, figures.correction);
    figures.acceptance = AssessAcceptance(record.asset, figures.r1minCorrected, figures.pi,
                                          record.conditions.testVolts);
    return figures;
}
