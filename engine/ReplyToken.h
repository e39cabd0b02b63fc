#pragma once
#include <cstddef>
#include <cstdint>

// What the interpretation of one reply line makes of it.
enum TokenType : std::uint8_t {
    kTokenText = 0,
    kTokenInteger = 1,
    kTokenDecimal = 2,
    kTokenExponent = 3,
    kTokenEmpty = 5,
};

constexpr std::size_t kTokenSize = 96;

struct ReplyToken {
    char text[kTokenSize] = {}; // NUL-terminated
    int keptCount = 0;          // characters kept from the line plus one for its end
    std::uint8_t type = kTokenEmpty;
};

// Whether the reply filter keeps a character (letters already upper-cased).
bool IsKeptInReply(char c);

// Filters a reply line that ends with CR into its token: keeps signs, ':', '*', digits, '.',
// ',', letters (upper-cased) and blanks, drops everything else, then removes a header (the text
// up to the first blank of a token starting with ':' or '*') and types the rest.
ReplyToken ReadReplyToken(const char* line, int length);

// Longest value kept after a header.
constexpr std::size_t kHeaderValueMax = 47;
