#pragma once
#include "engine/Procedure.h"
#include "engine/RunRecord.h"

#include <optional>
#include <vector>

// The safety rules between the steps of a procedure: when a step's end ends the procedure, and
// whether the next step may be started at all. Every rule fails closed: a fact it needs that is
// missing counts against the step, never for it.
//
// Which missing fact ends what:
// - fewer than two readings (none at all, only unreadable or lost records, or one): a breakdown
//   cannot be ruled out, so the procedure ends whatever the next voltage, as at a breakdown;
// - no monitored voltage where the voltage rule looks: the step may not have tested at its
//   voltage, so the procedure ends, as when the voltage is off;
// - the step's planned end not known: the step cannot be shown to have run its time, so it
//   counts as ended early;
// - a lower limit set but the last record holding no reading: the limit cannot be judged, so no
//   higher voltage follows, as below the limit. With no lower limit set there is nothing to judge.

// How a step's run went, as far as the rules need it.
struct StepRun {
    int volts = 0; // the step's voltage
    // Its duration, or the measure time read back from the instrument for a step without one;
    // nothing when neither is known.
    std::optional<double> plannedSeconds;
    std::optional<double> delaySeconds;   // the delay time read back; nothing when not known
    std::optional<double> lowerLimitOhms; // the comparator's lower limit; nothing when none is set
    double testedSeconds = 0;             // from START to the stop state
    bool stoppedByProgram = false;        // the program stopped it (its duration reached, or Abort)
    // Over: the voltage rule then judges a run without a record past its due time on its last.
    bool over = true;
    std::vector<RunRecord> records; // taken while the instrument tested, oldest first
};

enum class StepEnding {
    Completed,       // ran its planned time
    EndedEarly,      // the instrument stopped before the step's planned end, or that end is unknown
    Breakdown,       // a reading fell below a tenth of the one before, as at a breakdown
    VoltageNotHeld,  // the monitored voltage was off the step's, or none was monitored
    TooFewReadings,  // fewer than two readings: a breakdown cannot be ruled out
    BelowLowerLimit, // the last reading is below the comparator's lower limit
    LimitNotJudged,  // a lower limit is set, and the last record holds no reading
};

enum class Judgement {
    Passed,
    Failed,
    Unknown, // the facts the rule needs are missing
};

// A reading below this share of the one before it is taken for a breakdown.
inline constexpr double kBreakdownShare = 0.1;
// The readings a step needs for the breakdown rule to see a fall.
inline constexpr int kReadingsNeeded = 2;
// The monitored voltage must be within this share of the step's voltage...
inline constexpr double kVoltageTolerance = 0.1;
// ...in every record taken from this many seconds of test time past the delay time on.
inline constexpr double kVoltageDueSeconds = 5;

// Whether a reading fell from `before` to `now` as at a breakdown: below a tenth of it.
bool FellAsAtBreakdown(double before, double now);
// Failed at a reading below a tenth of the one before; Unknown with fewer than two readings.
Judgement BreakdownRule(const StepRun& run);
// Failed when the instrument stopped the step before its planned end (its delay time and its
// planned time after START); Unknown when the planned time or the delay time is not known. A
// step the program stopped ran as planned.
Judgement EarlyEndRule(const StepRun& run);
// Failed when a record past the due time (or, for a run that ended before it, the last record)
// holds a monitored voltage off the step's by more than the tolerance; Unknown when such a
// record holds none, or the run has no record at all. While the run goes on, only records past
// the due time are judged.
Judgement VoltageRule(const StepRun& run);
// Failed when the last record's reading is below the lower limit; Unknown when a limit is set
// and the last record holds no reading. Passed with no limit set.
Judgement LowerLimitRule(const StepRun& run);

// Whether the voltage rule looks at a record while the run goes on: it was taken past the due
// time (every record when the delay time is not known).
bool VoltageDue(const RunRecord& record, std::optional<double> delaySeconds);
// One record against the step's voltage.
Judgement VoltageOf(const RunRecord& record, int volts);

// What the step's run says of the step: a breakdown outranks an early end (the instrument may
// have stopped because of it), which outranks the voltage, then the missing readings, then the
// lower limit.
StepEnding EndingOf(const StepRun& run);

// Whether an ending ends the procedure whatever step would follow.
bool EndsTheProcedure(StepEnding ending);

// Whether the procedure goes on from a step that ended so to the step `next`: what ends the
// procedure ends it; a reading below the lower limit, or one not judged, never leads to a
// higher voltage.
bool MayGoOn(StepEnding ending, const ProcedureStep& step, const ProcedureStep& next);

// Whether a step of this length leaves at least the readings the rules need at this interval.
bool ReadingsFit(double stepSeconds, int interval);
