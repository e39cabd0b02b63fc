#pragma once
#include <string>

// What the window says when the line is lost during a connection.
inline const std::string kLineLost = "Connection Lost, Test Records Kept!";
