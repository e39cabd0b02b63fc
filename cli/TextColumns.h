#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Rows of columns aligned two blanks apart, one line each; the last column is not padded.
template <std::size_t N>
std::string AlignedRows(const std::vector<std::array<std::string, N>>& rows) {
    std::array<std::size_t, N> widths{};
    for (const auto& row : rows)
        for (std::size_t n = 0; n < N; ++n)
            widths[n] = std::max(widths[n], Columns(row[n]));
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t n = 0; n + 1 < N; ++n)
            text += Padded(row[n], widths[n]) + "  ";
        text += row.back() + "\n";
    }
    return text;
}
