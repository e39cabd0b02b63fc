#pragma once
#include "engine/Procedure.h"

#include <optional>
#include <vector>

// The safety rules between the steps of a procedure: when a step's end ends the procedure, and
// whether the next step may be started at all.

// How a step's run went, as far as the rules need it.
struct StepRun {
    double testedSeconds = 0;      // from START to the stop state
    bool stoppedByProgram = false; // the program stopped it (its duration reached, or Abort)
    std::vector<double> readings;  // the resistances read, oldest first, ohms
};

enum class StepEnding {
    Completed,       // ran its duration, or the instrument's own time when the step has none
    EndedEarly,      // the instrument stopped before the step's duration
    Breakdown,       // a reading fell below a tenth of the one before, as at a breakdown
    BelowLowerLimit, // the last reading is below the comparator's lower limit
};

// A reading below this share of the one before it is taken for a breakdown.
inline constexpr double kBreakdownShare = 0.1;

// What the step's run says of the step. A breakdown outranks an early end (the instrument may
// have stopped because of it), and both outrank a reading below the limit.
StepEnding EndingOf(const ProcedureStep& step, const StepRun& run,
                    std::optional<double> lowerLimitOhms);

// Whether the procedure goes on from a step that ended so to the step `next`: an early end and
// a breakdown end it; a reading below the lower limit never leads to a higher voltage.
bool MayGoOn(StepEnding ending, const ProcedureStep& step, const ProcedureStep& next);
