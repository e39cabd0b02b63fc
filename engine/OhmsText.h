#pragma once
#include <string>

// A resistance for people: three significant digits with an SI prefix, "4.07 GΩ", "950 kΩ",
// "12.0 TΩ" (UTF-8). Values below 1 Ω are given in Ω; beyond the tera range the number grows.
std::string OhmsText(double ohms);
