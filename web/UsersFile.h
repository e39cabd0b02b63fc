#pragma once
#include <map>
#include <optional>
#include <string>

// kesto-web's users: one line per user, "NAME:HASH", the hash Argon2id's (libsodium's encoded
// form, salt and cost within it); lines starting with # and empty lines are comments. The file
// holds no password, only what checks one, and is written readable by its owner alone.

using Users = std::map<std::string, std::string>; // name -> encoded hash

struct UsersRead {
    std::optional<Users> users;
    std::string error; // why not, naming the file and the line at fault
};

UsersRead ReadUsersFile(const std::string& path);

// Writes the whole file anew, atomically (a file beside it renamed over it), mode 0600; an
// error said in one line, or empty.
std::string WriteUsersFile(const std::string& path, const Users& users);

// A name a user can be given: 1 to 64 letters, digits and . _ @ -.
bool IsUserName(const std::string& name);

// Argon2id at libsodium's interactive cost (64 MiB, a tenth of a second or so): empty when the
// memory could not be had.
std::string HashPassword(const std::string& password);

// Whether `password` is the one `hash` was made of. An unknown user is checked against a hash
// all the same (CheckLogin), so that the time taken does not tell which names exist.
bool PasswordMatches(const std::string& hash, const std::string& password);
bool CheckLogin(const Users& users, const std::string& name, const std::string& password);
