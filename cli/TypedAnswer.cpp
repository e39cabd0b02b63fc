/*
 * Turns a typed line into go on, abort or ask again by comparing its trimmed text with two fixed
 * word lists and the step's label. ReadTypedAnswer tries the abort words first, and what matches
 * nothing falls through to asking again.
 */
#include "cli/TypedAnswer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string_view Trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for a negative char, which a byte of "Ω" is where
    // char is signed.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // With both ends given, differing lengths compare unequal, so "ye" is not taken for "yes".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool AnyOf(std::string_view word, const auto& words) {
    return std::any_of(words.begin(), words.end(),
                       [word](std::string_view w) { return SameIgnoringCase(word, w); });
}

constexpr std::array<std::string_view, 4> kAbortWords = {"q", "n", "no", "abort"};
constexpr std::array<std::string_view, 2> kGoOnWords = {"y", "yes"};

} // namespace

TypedAnswer ReadTypedAnswer(std::string_view line, std::string_view point) {
    const std::string_view word = Trimmed(line);
    if (AnyOf(word, kAbortWords))
        return TypedAnswer::Abort;
    // An empty word never goes on, not even for a step whose label is blank.
    if (!word.empty() && (AnyOf(word, kGoOnWords) || SameIgnoringCase(word, Trimmed(point))))
        return TypedAnswer::GoOn;
    return TypedAnswer::AskAgain;
}
