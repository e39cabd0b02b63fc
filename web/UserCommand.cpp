/*
 * Carries out the command that adds or removes a user in the users file. RunUserCommand checks the
 * arguments, reads the present users into memory and either removes one there or hands the table
 * to AddUser, which asks for the password twice and stores its hash. The file is written once, as
 * the last step that can fail, so a refusal before it leaves the file as it was. The result is the
 * program's exit code.
 */
#include "web/UserCommand.h"

#include "cli/ExitCodes.h"
#include "web/CarelessSetUp.h"
#include "web/UsersFile.h"
#include "web/WebOptions.h"

#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

// Longer than any passphrase a person types; a line beyond it is refused, not cut.
constexpr std::size_t kMostPasswordBytes = 1024;

int Refuse(const std::string& why) {
    std::fprintf(stderr, "kesto-web: %s\n", why.c_str());
    return kExitUsage;
}

// One line from standard input, a terminal, with its echo off while it is typed.
std::optional<std::string> ReadHidden(const char* prompt) {
    // The prompt goes to stderr, which keeps standard output for the result line.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    // This fails when standard input is not a terminal; the settings are then neither changed nor
    // put back.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    std::string line;
    char c = 0;
    bool ended = false;
    // Read byte by byte without stdio's buffer, so that nothing after the end of the line is taken
    // from the next prompt. The end of input or a failed read leaves the loop with ended still
    // false.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line += c;
        // 1024 bytes still pass; the 1025th ends the reading, and the line is refused as one that
        // never ended.
        if (line.size() > kMostPasswordBytes)
            break;
    }
    // Put back before any return: the settings belong to the terminal and would outlast the
    // program, leaving the shell without echo.
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The Enter typed was not echoed either, so the line is ended here.
    std::fputs("\n", stderr);
    if (!ended)
        return std::nullopt;
    return line;
}

// Works on its own copy of the table, which reaches the file only after both entries agree and the
// hash is made.
int AddUser(Users users, const std::string& name, const std::string& path) {
    if (!::isatty(STDIN_FILENO))
        return Refuse("the password is read from a terminal, never from a pipe or the command "
                      "line: run kesto-web user add on one");
    const std::optional<std::string> password = ReadHidden("Password: ");
    if (!password || password->empty())
        return Refuse("no password was given (an empty one, or a line too long)");
    const std::optional<std::string> again = ReadHidden("The same password again: ");
    if (!again || *again != *password)
        return Refuse("the two passwords differ; nothing was changed");
    const std::string hash = HashPassword(*password);
    if (hash.empty())
        return Refuse("the password could not be hashed: not enough memory");
    // Asked before the assignment, because users[name] creates a missing entry and the name would
    // then always be known.
    const bool known = users.contains(name);
    users[name] = hash;
    if (const std::string error = WriteUsersFile(path, users); !error.empty())
        return Refuse(error);
    std::printf("%s %s in %s\n", known ? "new password for" : "added", name.c_str(), path.c_str());
    return kExitDone;
}

} // namespace

bool IsUserCommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "user";
}

int RunUserCommand(const std::vector<std::string>& arguments) {
    // user add|remove NAME --users FILE (the option anywhere after "user")
    std::vector<std::string> words;
    std::optional<std::string> path;
    // Starts at 1, since the first argument is the word "user" itself. When --users is given more
    // than once, the last one counts.
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        if (std::optional<std::string> users = OptionValue(arguments, at, "--users"))
            path = std::move(users);
        else
            words.push_back(arguments[at]);
    }
    if (words.size() != 2 || (words[0] != "add" && words[0] != "remove") || !path)
        return Refuse("user takes add or remove, a name, and --users FILE (see kesto-web --help)");
    const std::string& name = words[1];
    if (!IsUserName(name))
        return Refuse("a user's name is 1 to 64 letters, digits and . _ @ -, not " + name);
    // A file that does not exist counts as an empty table: add then starts with its first user,
    // and remove finds nobody.
    Users users;
    if (QFileInfo::exists(QString::fromStdString(*path))) {
        // Kept private once written so: a file others could read or change is not trusted.
        if (const std::string refusal = PrivateFileRefusal("--users", *path); !refusal.empty())
            return Refuse(refusal + "; nothing was changed");
        UsersRead read = ReadUsersFile(*path);
        if (!read.users)
            return Refuse(read.error);
        users = std::move(*read.users);
    }
    if (words[0] == "add")
        return AddUser(std::move(users), name, *path);
    // erase returns how many entries went, 0 or 1. With 0 the file is not written, and the exit
    // code differs from that of a refusal.
    if (users.erase(name) == 0) {
        std::fprintf(stderr, "kesto-web: %s is not a user in %s\n", name.c_str(), path->c_str());
        return kExitNotFound;
    }
    if (const std::string error = WriteUsersFile(*path, users); !error.empty())
        return Refuse(error);
    std::printf("removed %s from %s\n", name.c_str(), path->c_str());
    return kExitDone;
}
