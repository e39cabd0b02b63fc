#pragma once
#include <string>

// Raises the process's limit of open files to what `connections` at once need (each is a
// file, and the server holds a few more: the history, a report's pipes), as far as the hard
// limit lets it. Empty when they fit; otherwise why not, naming both numbers.
std::string MakeRoomForConnections(unsigned connections);
