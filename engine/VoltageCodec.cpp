/*
 * Packs voltage samples into a byte stream, each coded against the state the sample before it
 * left. Encode and Decode have to start from equal states and take the samples in the same order,
 * as both change the state in step.
 */
#include "engine/VoltageCodec.h"

namespace {

// A sample is one number, the time's residual and two flags, then what the flags say follows.
constexpr std::uint64_t kVoltsChange = 1;
constexpr std::uint64_t kSecondsStored = 2;
constexpr int kFlagBits = 2;

} // namespace

void VoltageCodec::Encode(const VoltageSample& sample, State& state, ByteStore& bytes) const {
    const std::optional<std::int64_t> nanoseconds = ExactNanoseconds(sample.seconds);
    std::int64_t timeResidual = 0;
    // A time without an exact nanosecond count is stored as a double and does not advance the time
    // state; Decode skips Advance in the same case.
    if (nanoseconds) {
        timeResidual = state.time.Residual(*nanoseconds);
        state.time.Advance(*nanoseconds);
    }
    const bool voltsChange = !SameBits(sample.volts, state.volts);
    // The residual sits above the two flag bits, which Decode tests before it reads on.
    PutUnsigned(bytes, ZigZag(timeResidual) << kFlagBits | (nanoseconds ? 0 : kSecondsStored) |
                           (voltsChange ? kVoltsChange : 0));
    if (!nanoseconds)
        PutDouble(bytes, sample.seconds);
    if (voltsChange)
        PutOptionalNumber(bytes, sample.volts);
    state.volts = sample.volts;
}

VoltageSample VoltageCodec::Decode(State& state, ByteReader& reader) const {
    const std::uint64_t lead = reader.Unsigned();
    VoltageSample sample;
    if ((lead & kSecondsStored) != 0) {
        sample.seconds = reader.Double();
    } else {
        const std::int64_t nanoseconds = state.time.TimeOf(UnZigZag(lead >> kFlagBits));
        sample.seconds = SecondsOf(nanoseconds);
        state.time.Advance(nanoseconds);
    }
    if ((lead & kVoltsChange) != 0)
        state.volts = TakeOptionalNumber(reader);
    sample.volts = state.volts.value_or(0);
    return sample;
}
