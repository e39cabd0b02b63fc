#include "engine/RunData.h"

std::vector<TimedReading> Run::Readings(double untilSeconds) const {
    std::vector<TimedReading> readings;
    for (const RunRecord& record : records) {
        readings.push_back({record.seconds, record.ohms});
        if (record.seconds > untilSeconds)
            break;
    }
    return readings;
}

RunFigures Run::Figures() const {
    // The analysis looks no further than one reading past 10 min.
    constexpr double kLastMarkSeconds = 600;
    return AnalyseRun(Readings(kLastMarkSeconds + interval), interval);
}
