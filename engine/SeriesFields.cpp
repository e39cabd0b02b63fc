/*
 * Packs times and optional numbers into small integers without losing a bit. Each short form is
 * converted back and compared before it is used, and a value that does not survive is refused or
 * stored raw. TimeSteps predicts the next time from the last one and the usual step, so writer and
 * reader must advance through the same times in the same order.
 */
#include "engine/SeriesFields.h"

#include <bit>
#include <cmath>

namespace {

// Beyond this (three years) the residuals of the nanoseconds, with the flags beside them, or the
// tenths would not fit 64 bits.
constexpr double kMostNanosecondSeconds = 1e8;
constexpr double kMostTenths = 1e17;

// How many steps the usual step is averaged over, about.
constexpr std::int64_t kStepAveraging = 8;

enum NumberCode : std::uint64_t { kNoNumber = 0, kRawNumber = 1, kFirstTenthsCode = 2 };

double TenthsValue(std::int64_t tenths, bool throughFloat) {
    const double value = static_cast<double>(tenths) / 10;
    return throughFloat ? static_cast<double>(static_cast<float>(value)) : value;
}

} // namespace

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameBits(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
}

std::optional<std::int64_t> ExactNanoseconds(double seconds) {
    // Written as a negation so that NaN is refused too, before llround sees it.
    if (!(std::fabs(seconds) < kMostNanosecondSeconds))
        return std::nullopt;
    const std::int64_t nanoseconds = std::llround(seconds * 1e9);
    if (!SameBits(SecondsOf(nanoseconds), seconds))
        return std::nullopt;
    return nanoseconds;
}

double SecondsOf(std::int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e9;
}

// Call this before Advance, which changes both values it subtracts; TimeOf undoes it only from the
// same state.
std::int64_t TimeSteps::Residual(std::int64_t nanoseconds) const {
    return nanoseconds - m_last - m_usualStep;
}

std::int64_t TimeSteps::TimeOf(std::int64_t residual) const {
    return residual + m_last + m_usualStep;
}

std::int64_t TimeSteps::Advance(std::int64_t nanoseconds) {
    const std::int64_t step = nanoseconds - m_last;
    // Moves an eighth of the way to the new step: from 0, steps of 1000 ns give 125, then 234.
    // Integer division keeps this identical for writer and reader.
    m_usualStep += (step - m_usualStep) / kStepAveraging;
    m_last = nanoseconds;
    return step;
}

void PutOptionalNumber(ByteStore& bytes, std::optional<double> number) {
    if (!number) {
        PutUnsigned(bytes, kNoNumber);
        return;
    }
    // NaN and infinity fail this test and are stored raw.
    if (std::fabs(*number * 10) < kMostTenths) {
        const std::int64_t tenths = std::llround(*number * 10);
        for (const bool throughFloat : {false, true}) {
            // 0.1 that came through a float is about 0.1000000015; it rounds to 1 tenth but
            // matches only on the second pass. -0.0 matches neither and goes raw.
            if (SameBits(TenthsValue(tenths, throughFloat), *number)) {
                PutUnsigned(bytes,
                            kFirstTenthsCode + (ZigZag(tenths) << 1 | (throughFloat ? 1 : 0)));
                return;
            }
        }
    }
    PutUnsigned(bytes, kRawNumber);
    PutDouble(bytes, *number);
}

std::optional<double> TakeOptionalNumber(ByteReader& reader) {
    const std::uint64_t code = reader.Unsigned();
    if (code == kNoNumber)
        return std::nullopt;
    if (code == kRawNumber)
        return reader.Double();
    // Undoes the packing: the lowest bit tells whether to go through float, the rest is the zigzag
    // tenths.
    const std::uint64_t tenthsCode = code - kFirstTenthsCode;
    return TenthsValue(UnZigZag(tenthsCode >> 1), (tenthsCode & 1) != 0);
}
