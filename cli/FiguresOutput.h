#pragma once
#include "cli/JsonText.h"
#include "engine/RunAnalysis.h"
#include "history/RatioText.h"

#include <optional>
#include <string>

// A run's figures as the Trend window's table states them: R at 15 s, 30 s, 1 min and 10 min,
// DAR (R60/R30 and R60/R15) and PI with their grades, and the IEEE 43-2013 line (a PI of at
// least 2.0, not required when R at 1 min exceeds 5,000 MΩ). "—" or null where a figure could
// not be had.

// Aligned lines, UTF-8, each ended by LF.
std::string FiguresText(const RunFigures& figures);

// One JSON object on one line, LF ended: r15_ohms, r30_ohms, r60_ohms, r600_ohms, dar,
// dar_grade, dar15, dar15_grade, pi, pi_grade, ieee43_minimum_pi, ieee43 ("met", "not met",
// "not required" or null).
std::string FiguresJson(const RunFigures& figures);
// The same fields, for a caller that adds its own before the object is written.
JsonFields FiguresFields(const RunFigures& figures);

// What stands where a figure could not be had.
inline constexpr char kNoValue[] = "—";

// A resistance as the instrument's unit steps write it (OhmsText), or kNoValue.
std::string OhmsOrNone(const std::optional<double>& ohms);

// A PI or DAR as RatioText writes it, or kNoValue.
std::string RatioOrNone(const std::optional<double>& ratio, const RatioScale& scale);

// The grade's word: dangerous, questionable, good, excellent.
const char* GradeWord(Grade grade);
