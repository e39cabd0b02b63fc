/*
 * Reduces one reply line to upper-case, filtered characters, then reads the state from the last
 * one if the rest is a known header.
 */
#include "engine/StartCheck.h"

#include "engine/ReplyToken.h"

#include <string>
#include <string_view>

StartVerdict StartVerdictOf(const char* line, int length) {
    std::string kept;
    for (int i = 0; i < length && line[i] != '\r'; ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (IsKeptInReply(c))
            kept += c;
    }
    for (const std::string_view header : {"", ":STAT ", ":STATE "}) {
        // Exactly one character must follow the header, so "10" is Unreadable, not Stopped, and
        // back() never meets an empty string.
        if (kept.size() != header.size() + 1 || !kept.starts_with(header))
            continue;
        switch (kept.back()) {
        case '0':
            return StartVerdict::Stopped;
        case '1':
            return StartVerdict::Testing;
        case '2':
            return StartVerdict::Discharging;
        case '3':
            return StartVerdict::InError;
        default:
            return StartVerdict::Unreadable;
        }
    }
    return StartVerdict::Unreadable;
}
