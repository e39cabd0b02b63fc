#pragma once
#include <cstddef>
#include <string>

// The arithmetic of the up-down arrows beside the limit, time and interval boxes, and the reading
// of the numbers typed into those boxes; no widgets, so that it can be checked on its own.

// Reads the number at the start of a box's text: blanks, an optional sign, digits with an
// optional decimal point and exponent, up to the first character that does not fit. Text that
// does not begin with such a number (words, "inf", "nan", hexadecimal) reads as 0.
double ReadNumber(const std::string& text);

// How much of the text ReadNumber reads: the blanks before the number and the number; 0 when it
// reads no number at all. The command line takes only a text read to its end.
std::size_t ReadNumberLength(const std::string& text);

// How a stepped number is written back into its box, and which step scale that leaves.
enum class StepDisplay {
    Limit,      // MΩ: two decimals below 100, one below 1000, whole numbers, then tens
    Time,       // seconds: two decimals below 10, one below 100, then whole seconds
    Hundredths, // two decimals everywhere; the box has no step scale
};

// How the arrows beside one box step its number. The range is 0 to top; stepping past one end
// gives the other.
struct StepRule {
    double top;
    double steps[3]; // for a click, an arrow held, an arrow held longer; times the scale
    bool keepsGap;   // a time is 0 or at least 0.05, never in between
    StepDisplay display;
};

inline constexpr StepRule kLimitSteps{100000, {0.01, 0.1, 1}, false, StepDisplay::Limit};
inline constexpr StepRule kTimeSteps{999, {0.01, 0.1, 0.1}, true, StepDisplay::Time};
inline constexpr StepRule kShortTimeSteps{1, {0.01, 0.1, 0.1}, true, StepDisplay::Hundredths};

struct SteppedNumber {
    std::string text;
    int scale; // the step scale the next click of the same arrows uses
};

// Writes a number of the box's range (0 to its top) the way its box shows it.
SteppedNumber DisplayNumber(StepDisplay display, double value);

// Applies one step of the arrows: `delta` is negative for the up arrow, positive for the down
// arrow, of magnitude 1, 5 or 20 as the arrow is held longer; any other magnitude leaves the
// number as it is, though it is still written anew.
SteppedNumber StepNumber(const StepRule& rule, double value, int delta, int scale);

// The interval box: whole seconds from 1 to 9999, stepped by 1 for a click and 10 while held.
// A number below 1 goes to 1 on the up arrow and to 9999 on the down arrow; above 9999 to 1.
int StepInterval(int interval, int delta);
