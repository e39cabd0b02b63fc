#include "engine/RunAnalysis.h"

#include <cmath>

namespace {

// Readings this close to the moment asked for count as taken at it.
constexpr double kSameMomentSeconds = 0.001;

std::optional<double> Ratio(const std::optional<double>& later,
                            const std::optional<double>& earlier) {
    if (!later || !earlier || *earlier <= 0)
        return std::nullopt;
    return *later / *earlier;
}

Grade OnScale(double value, double questionableFrom, double goodFrom, double excellentAbove) {
    if (value < questionableFrom)
        return Grade::Dangerous;
    if (value < goodFrom)
        return Grade::Questionable;
    return value > excellentAbove ? Grade::Excellent : Grade::Good;
}

} // namespace

std::optional<double> ResistanceAt(std::span<const TimedReading> readings, double seconds,
                                   double interval) {
    const TimedReading* before = nullptr;
    const TimedReading* after = nullptr;
    // Readings are in time order: the first one past the moment is the neighbour after it.
    for (const TimedReading& reading : readings) {
        if (std::fabs(reading.seconds - seconds) <= kSameMomentSeconds)
            return reading.ohms;
        if (reading.seconds < seconds) {
            before = &reading;
        } else {
            after = &reading;
            break;
        }
    }
    if (!before || !after || !before->ohms || !after->ohms || *before->ohms <= 0 ||
        *after->ohms <= 0)
        return std::nullopt;
    // At most one reading lost between them. The span, not each neighbour's distance, is what
    // is bounded: on a busy computer a reply comes a little late, and a reading 1.1 intervals
    // before the moment with the next 0.2 after it brackets the moment as well as any.
    if (after->seconds - before->seconds > 2 * interval)
        return std::nullopt;
    const double share = (seconds - before->seconds) / (after->seconds - before->seconds);
    const double logOhms =
        std::log(*before->ohms) + share * (std::log(*after->ohms) - std::log(*before->ohms));
    return std::exp(logOhms);
}

Grade GradePolarisationIndex(double pi) {
    return OnScale(pi, kPiScale[0], kPiScale[1], kPiScale[2]);
}

Grade GradeAbsorptionRatio(double dar) {
    return OnScale(dar, kDarScale[0], kDarScale[1], kDarScale[2]);
}

RunFigures AnalyseRun(std::span<const TimedReading> readings, double interval) {
    RunFigures figures;
    figures.r15 = ResistanceAt(readings, 15, interval);
    figures.r30 = ResistanceAt(readings, 30, interval);
    figures.r60 = ResistanceAt(readings, 60, interval);
    figures.r600 = ResistanceAt(readings, 600, interval);
    figures.dar = Ratio(figures.r60, figures.r30);
    figures.dar15 = Ratio(figures.r60, figures.r15);
    figures.pi = Ratio(figures.r600, figures.r60);
    figures.piWaived = figures.r60 && *figures.r60 > kIeeePiWaivedAboveOhms;
    return figures;
}
