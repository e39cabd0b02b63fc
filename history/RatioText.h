#pragma once
#include "engine/RunAnalysis.h"

#include <span>
#include <string>

// A ratio written for a reader who compares it with its limits: two decimals, or as many more
// (up to six) as it takes for the text never to land on a limit the value does not reach, nor
// on the other side of one. A PI of 1.9951 against a minimum of 2.0 reads "1.9951", not "2.00".
// Every output writes PI, DAR and the phase ratio through these.
std::string RatioText(double value, std::span<const double> limits);

// With the limits a PI is judged by: the field scale and the IEEE 43-2013 minimums.
std::string PiText(double pi);
// With the limits of the field scale for the DAR.
std::string DarText(double dar);

// A kind of ratio: how it is written and graded on the field scale.
struct RatioScale {
    std::string (*text)(double);
    Grade (*grade)(double);
};
inline constexpr RatioScale kPiRatio{PiText, GradePolarisationIndex};
inline constexpr RatioScale kDarRatio{DarText, GradeAbsorptionRatio};
