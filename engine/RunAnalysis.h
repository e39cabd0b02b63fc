#pragma once
#include <optional>
#include <span>

// What a run's readings say about the insulation: the resistance at the marked moments, the
// absorption ratios and their grades. Plain arithmetic, no toolkit.

// One reading of a run: seconds since START and the resistance in ohms, or nothing where the
// result could not be read (OVER, an unreadable or lost reply), which marks a gap.
struct TimedReading {
    double seconds = 0;
    std::optional<double> ohms;
};

// The resistance at `seconds`: a reading taken at that moment, or else the value interpolated
// linearly in log R between the nearest readings before and after it. Nothing when those
// neighbours lie more than two intervals apart (more than one reading lost) or either is a
// gap: a missing value is never guessed. Readings are in the order they were taken.
std::optional<double> ResistanceAt(std::span<const TimedReading> readings, double seconds,
                                   double interval);

// The field scale for the polarisation index and the dielectric absorption ratio.
enum class Grade { Dangerous, Questionable, Good, Excellent };

// The edges of those scales: where questionable, good and excellent begin.
inline constexpr double kPiScale[] = {1.0, 2.0, 4.0};
inline constexpr double kDarScale[] = {1.0, 1.25, 1.6};

// PI: below 1 dangerous, 1 up to 2 questionable, 2 to 4 good, above 4 excellent.
Grade GradePolarisationIndex(double pi);
// DAR: below 1 dangerous, 1 up to 1.25 questionable, 1.25 to 1.6 good, above 1.6 excellent.
// Published scales leave 1.25 to 1.4 open; this program counts that band as good.
Grade GradeAbsorptionRatio(double dar);

// IEEE 43-2013: a PI of at least 2.0 is the minimum for the usual insulation classes, and the PI
// need not be applied when the 1 min resistance exceeds 5,000 MΩ.
inline constexpr double kIeeeMinimumPi = 2.0;
inline constexpr double kIeeePiWaivedAboveOhms = 5.0e9;

struct RunFigures {
    std::optional<double> r15, r30, r60, r600;
    std::optional<double> dar;   // R60 / R30
    std::optional<double> dar15; // R60 / R15
    std::optional<double> pi;    // R600 / R60
    // R60 exceeds 5,000 MΩ: the PI says little and need not be applied.
    bool piWaived = false;
};

RunFigures AnalyseRun(std::span<const TimedReading> readings, double interval);
