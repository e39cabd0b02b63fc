#pragma once
#include <string>

// printf-style formatting into a string, for the number formats the instrument's texts use.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Upper-cases the ASCII letters of a command in place; other bytes are left as they are.
void MakeUpper(std::string& text);
