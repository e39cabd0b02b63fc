#include "engine/SettingSteps.h"

#include "engine/Format.h"

#include <cstdlib>

namespace {

constexpr double kShortestTime = 0.05;
constexpr int kIntervalTop = 9999;
constexpr int kIntervalSteps[3] = {1, 10, 10};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Which of a rule's three steps the arrows ask for; -1 for a step they never make.
int StepIndex(int delta) {
    switch (delta) {
    case -1:
    case 1:
        return 0;
    case -5:
    case 5:
        return 1;
    case -20:
    case 20:
        return 2;
    default:
        return -1;
    }
}

// Length of the number at `start`: sign, digits with a point, an exponent only when complete.
size_t NumberLength(const std::string& text, size_t start) {
    size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    size_t digits = 0;
    for (; end < text.size() && IsDigit(text[end]); ++end)
        ++digits;
    if (end < text.size() && text[end] == '.')
        for (++end; end < text.size() && IsDigit(text[end]); ++end)
            ++digits;
    if (digits == 0)
        return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            while (exponent < text.size() && IsDigit(text[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    return end - start;
}

size_t BlanksBefore(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return start;
}

} // namespace

std::size_t ReadNumberLength(const std::string& text) {
    const size_t start = BlanksBefore(text);
    const size_t length = NumberLength(text, start);
    return length == 0 ? 0 : start + length;
}

double ReadNumber(const std::string& text) {
    const size_t start = BlanksBefore(text);
    const size_t length = NumberLength(text, start);
    if (length == 0)
        return 0;
    // Only the checked number reaches the C conversion, which would also take "inf", "nan"
    // and hexadecimal; a number too large for a double reads as infinite, which every range
    // check refuses and every wrap turns into an end of the range.
    return std::strtod(text.substr(start, length).c_str(), nullptr);
}

SteppedNumber DisplayNumber(StepDisplay display, double value) {
    switch (display) {
    case StepDisplay::Limit:
        if (value < 100)
            return {Format("%.2f", value), 1};
        if (value < 1000)
            return {Format("%.1f", value), 10};
        if (value < 10000)
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): value >= 100 here, where +0.5 is exact
            return {Format("%d", static_cast<int>(value + 0.5)), 100};
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): value >= 10000 here, where +0.5 is exact
        return {Format("%d", static_cast<int>(value * 0.1 + 0.5) * 10), 1000};
    case StepDisplay::Time:
        if (value < 10)
            return {Format("%.2f", value), 1};
        if (value < 100)
            return {Format("%.1f", value), 10};
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): value >= 100 here, where +0.5 is exact
        return {Format("%d", static_cast<int>(value + 0.5)), 100};
    case StepDisplay::Hundredths:
        break;
    }
    return {Format("%.2f", value), 1};
}

SteppedNumber StepNumber(const StepRule& rule, double value, int delta, int scale) {
    const int index = StepIndex(delta);
    const double step = index < 0 ? 0 : rule.steps[index] * scale;
    double v = delta < 0 ? value + step : value - step;
    // A time that would show below 0.05 but above 0 goes on to 0.05 or back to 0.
    if (rule.keepsGap && v > 0 && v + 0.005 < kShortestTime) {
        if (delta < 0)
            v = kShortestTime;
        else if (delta > 0)
            v = 0;
    }
    if (!(v >= 0)) // below the range (a number that is none at all counts as below too)
        v = rule.top;
    if (v > rule.top)
        v = 0;
    return DisplayNumber(rule.display, v);
}

int StepInterval(int interval, int delta) {
    const int index = StepIndex(delta);
    const int step = index < 0 ? 0 : kIntervalSteps[index];
    // Wide enough for any int the box accepted plus a step.
    long long v = delta < 0 ? static_cast<long long>(interval) + step
                            : static_cast<long long>(interval) - step;
    if (v < 1) {
        if (delta < 0)
            v = 1;
        else if (delta > 0)
            v = kIntervalTop;
    }
    if (v > kIntervalTop)
        v = 1;
    return static_cast<int>(v);
}
