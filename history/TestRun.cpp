/*
 * Copies a run into the form the history stores and works out its figures from the readings.
 */
#include "history/TestRun.h"

// Computed anew on each call, so callers should keep the result.
RunFigures TestRun::Figures() const {
    return FiguresOfRecords(records, interval);
}

TestRun TestRunOf(const Run& run, std::string runKey, RunEnding ending) {
    TestRun test;
    test.runKey = std::move(runKey);
    test.startWallMs = run.startWallMs;
    test.instrument = run.instrument;
    test.interval = run.interval;
    test.ending = ending;
    test.records.reserve(run.records.size());
    for (const RunRecord& record : run.records)
        test.records.push_back(record);
    return test;
}
