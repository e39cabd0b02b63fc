/*
 * Parses the text of an integer box in one left-to-right pass and builds the messages shown when
 * it is refused. The parser keeps no state and returns nothing at the first rule broken; limits
 * narrower than the int range are not checked here.
 */
#include "framework/IntegerText.h"

#include "framework/TextCodec.h"

#include <QCoreApplication>
#include <climits>

namespace framework {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::optional<int> ParseDialogInteger(const std::string& fullText) {
    const std::string text = fullText.substr(0, 31);
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const size_t numberStart = pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const size_t digitsStart = pos;
    long long value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10 + (text[pos++] - '0');
        // Checked after each digit, so the next multiplication by 10 cannot overflow; the one
        // extra value lets -2147483648 through until its sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    if (pos == digitsStart)
        return std::nullopt;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    // A typed sign sits at numberStart, so "-0" is refused while "0" and "00" pass.
    if (value == 0 && text[numberStart] != '0')
        return std::nullopt;
    return static_cast<int>(value);
}

std::string NotAnIntegerMessage() {
    return FromQString(QCoreApplication::translate("DataExchange", "请键入一个整数。"));
}

std::string IntegerRangeMessage(int minimum, int maximum) {
    return FromQString(
        QCoreApplication::translate("DataExchange", "“请填入一个在%1和%2之间的整数。”")
            .arg(minimum)
            .arg(maximum));
}

} // namespace framework
