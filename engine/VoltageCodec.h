#pragma once
#include "engine/ByteStream.h"
#include "engine/RunRecord.h"
#include "engine/SeriesFields.h"

#include <optional>

// A run's monitored voltages in a few bytes each (see CompactSeries.h): the time as its step's
// difference from the step before, the voltage only when it changed.
class VoltageCodec {
public:
    using Value = VoltageSample;

    struct State {
        TimeSteps time;
        std::optional<double> volts;
    };

    void Encode(const VoltageSample& sample, State& state, ByteStore& bytes) const;
    VoltageSample Decode(State& state, ByteReader& reader) const;
};
