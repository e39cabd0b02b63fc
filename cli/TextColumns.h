#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// Aligning UTF-8 text for a terminal: a character takes one column ("Ω" and "—" are two bytes).

inline std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80; // continuation bytes take none
    }));
}

// The text with blanks after it up to `columns`.
inline std::string Padded(std::string_view text, std::size_t columns) {
    return std::string(text) + std::string(columns - std::min(columns, Columns(text)), ' ');
}
