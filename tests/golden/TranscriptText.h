#pragma once
#include <string>
#include <string_view>

// The text forms of a golden transcript: bytes made readable and safe to keep in a text file,
// and the difference between two transcripts, shown the way diff -u shows it.

// Control bytes as \r \n \t \xHH, a backslash doubled, and a byte that is not part of well-formed
// UTF-8 as \xHH; everything else as it is, so that the window's texts in any language stay legible.
std::string EscapeBytes(std::string_view bytes);

// Bytes as lines of "| " and the escaped bytes, cut after every LF (which stays visible as \n),
// so that a missing or an extra line end shows; "(empty)" for no bytes.
std::string BytesBlock(std::string_view bytes);

// The lines of `expected` and `actual` that differ, with three lines of context around each
// change; empty when the two are equal.
std::string LineDiff(const std::string& expected, const std::string& actual);
