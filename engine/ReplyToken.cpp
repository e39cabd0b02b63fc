#include "engine/ReplyToken.h"

#include <cstring>

bool IsKeptInReply(char c) {
    return c == '+' || c == '-' || c == ':' || c == '*' || c == '.' || c == ',' || c == ' ' ||
           (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

ReplyToken ReadReplyToken(const char* line, int length) {
    ReplyToken token;
    std::size_t stored = 0;
    for (int i = 0; i < length; ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == '\r') {
            ++token.keptCount;
            break;
        }
        if (!IsKeptInReply(c))
            continue;
        ++token.keptCount;
        // A token longer than the buffer keeps its beginning: a value never needs more.
        if (stored < kTokenSize - 1)
            token.text[stored++] = c;
    }
    token.text[stored] = '\0';
    // The count is a byte in the instrument's protocol; it stops at its largest value here
    // instead of wrapping, so that an overlong line can never pass for a short one.
    if (token.keptCount > 255)
        token.keptCount = 255;

    if (token.text[0] == ':' || token.text[0] == '*') {
        if (const char* blank = std::strchr(token.text, ' ')) {
            char value[kHeaderValueMax + 1] = {};
            std::strncpy(value, blank + 1, kHeaderValueMax);
            std::memcpy(token.text, value, sizeof value);
        }
    }

    if (token.text[0] == '\0')
        token.type = kTokenEmpty;
    else if (token.text[0] >= 'A' && token.text[0] <= 'Z')
        token.type = kTokenText;
    else if (std::strchr(token.text, 'E'))
        token.type = kTokenExponent;
    else if (std::strchr(token.text, '.'))
        token.type = kTokenDecimal;
    else
        token.type = kTokenInteger;
    return token;
}
