#pragma once
#include <string>

// What pages call the history when the operator has not named it (--title): a PostgreSQL
// database's name, or a SQLite file's name without its folders; never a path of the server's,
// which a visitor has no need to know.
std::string HistoryTitle(const std::string& location);
