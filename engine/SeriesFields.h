#pragma once
#include "engine/ByteStream.h"

#include <cstdint>
#include <optional>

// The fields that both compact series of a run hold, in their short forms.

// Seconds since START as whole nanoseconds, when they give back exactly this double; the clock
// counts in nanoseconds, so they do unless a value came from elsewhere.
std::optional<std::int64_t> ExactNanoseconds(double seconds);
double SecondsOf(std::int64_t nanoseconds);

// Times taken at a steady pace: each is stored as how far it lies from where the usual step
// from the time before would put it. The usual step is learnt as the steps go (an average), so
// that a timer's jitter of a few milliseconds leaves residuals of that size.
class TimeSteps {
public:
    std::int64_t Residual(std::int64_t nanoseconds) const;
    std::int64_t TimeOf(std::int64_t residual) const;
    // Takes the time as the latest; gives the step from the one before.
    std::int64_t Advance(std::int64_t nanoseconds);

private:
    std::int64_t m_last = 0; // nanoseconds
    std::int64_t m_usualStep = 0;
};

// A voltage or a resistance, or none: in a few bytes when it is a whole number of tenths (as
// read from the instrument, possibly through a float), otherwise in its eight bytes.
void PutOptionalNumber(ByteStore& bytes, std::optional<double> number);
std::optional<double> TakeOptionalNumber(ByteReader& reader);

// Doubles compared bit for bit: -0.0 is not 0.0 when the text written from it differs.
bool SameBits(double a, double b);
bool SameBits(const std::optional<double>& a, const std::optional<double>& b);
