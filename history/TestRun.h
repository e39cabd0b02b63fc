#pragma once
#include "engine/RunData.h"
#include "engine/RunRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// A finished run as the history stores it, taken from the run data in memory or read back from
// its journal file.

enum class RunEnding {
    Stopped,         // the run ended on the instrument or by the stop command
    LineLost,        // the line went away and the run was not taken up again
    Interrupted,     // the journal was left without an end (the program ended mid-run)
    StopUnconfirmed, // the program ended the run, but the instrument never confirmed the stop
};

struct TestRun {
    // The key that stores a run once: the key in the first line of its journal, or, for a
    // journal written before journals had one, its file name without folder and ".csv".
    std::string runKey;
    std::int64_t startWallMs = 0;
    std::string instrument; // model and serial number, as in the journal's name
    int interval = 1;
    RunEnding ending = RunEnding::Stopped;
    std::vector<RunRecord> records;

    double DurationSeconds() const { return records.empty() ? 0 : records.back().seconds; }
    RunFigures Figures() const;
};

TestRun TestRunOf(const Run& run, std::string runKey, RunEnding ending);
