#pragma once
#include <string>
#include <vector>

// kesto-web user add|remove NAME --users FILE: keeps the users file. The password is read from
// the terminal without echo, twice, never from the command line or a pipe (where it would stay
// in a shell's history or a process list). The exit status: 0 done, 2 a usage error or a file
// that cannot be read or written, 8 no such user to remove.
bool IsUserCommand(const std::vector<std::string>& arguments);
int RunUserCommand(const std::vector<std::string>& arguments);
