/*
 * Keeps users and their password hashes in a text file and checks logins against them.
 * ReadUsersFile parses the file into a map and gives up at the first bad line, so a caller gets
 * all users or an error, not a part of them. WriteUsersFile turns such a map back into lines.
 * HashPassword and PasswordMatches wrap libsodium and first make sure it is initialised;
 * CheckLogin builds on both.
 */
#include "web/UsersFile.h"

#include <QFile>
#include <QSaveFile>
#include <sodium.h>

namespace {

constexpr std::size_t kMostNameLength = 64;
constexpr qint64 kMostFileBytes = 1 << 20;

// sodium_init gives 0 the first time, 1 if it was done already and a negative number on failure.
// The static keeps the first result for the life of the process.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string LineError(const std::string& path, int line, const std::string& why) {
    return path + " line " + std::to_string(line) + ": " + why;
}

} // namespace

// The allowed set leaves out ':', '#' and line breaks, so a name can neither split its line
// wrongly nor turn it into a comment.
bool IsUserName(const std::string& name) {
    if (name.empty() || name.size() > kMostNameLength)
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '@' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

UsersRead ReadUsersFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt,
                "cannot read the users file " + path + ": " + file.errorString().toStdString()};
    if (file.size() > kMostFileBytes)
        return {std::nullopt, "the users file " + path + " is larger than 1 MiB"};
    Users users;
    int number = 0;
    // A final newline yields one more empty piece, which is skipped below; skipped lines still
    // count, so the numbers in errors match an editor's.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++number;
        const std::string line = raw.trimmed().toStdString();
        if (line.empty() || line.front() == '#')
            continue;
        // Without a colon, substr takes the whole line and the test below refuses it.
        const std::size_t colon = line.find(':');
        const std::string name = line.substr(0, colon);
        if (colon == std::string::npos || !IsUserName(name))
            return {std::nullopt, LineError(path, number, "not NAME:HASH with a user's name")};
        const std::string hash = line.substr(colon + 1);
        // crypto_pwhash_STRBYTES counts the terminating zero, so the text itself must be shorter.
        if (!hash.starts_with(crypto_pwhash_argon2id_STRPREFIX) ||
            hash.size() >= crypto_pwhash_STRBYTES)
            return {std::nullopt,
                    LineError(path, number, "the hash of " + name + " is not an Argon2id hash")};
        // emplace does not overwrite: a second entry for a name is an error instead of one quietly
        // winning.
        if (!users.emplace(name, hash).second)
            return {std::nullopt, LineError(path, number, name + " is named twice")};
    }
    return {std::move(users), {}};
}

std::string WriteUsersFile(const std::string& path, const Users& users) {
    QSaveFile file(QString::fromStdString(path));
    const auto failed = [&] {
        return "cannot write the users file " + path + ": " + file.errorString().toStdString();
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Permissions are narrowed before any hash is written to the new file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray text = "# kesto-web users: NAME:HASH (Argon2id), kept with kesto-web user\n";
    for (const auto& [name, hash] : users)
        text += QByteArray::fromStdString(name) + ':' + QByteArray::fromStdString(hash) + '\n';
    // The result needs no check here: QSaveFile remembers a failed write, and commit then returns
    // false and leaves the old file in place.
    file.write(text);
    if (!file.commit())
        return failed();
    return {};
}

// The salt is random, so the same password gives a different text each time; compare with
// PasswordMatches, not by equality.
std::string HashPassword(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (!SodiumReady() || crypto_pwhash_str_alg(hash, password.data(), password.size(),
                                                crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                                crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return hash;
}

bool PasswordMatches(const std::string& hash, const std::string& password) {
    return SodiumReady() &&
           crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool CheckLogin(const Users& users, const std::string& name, const std::string& password) {
    // Made once, of a password no one types: an unknown name costs what a known one does.
    static const std::string standIn = HashPassword("kesto-web: no such user");
    const auto found = users.find(name);
    // The hash is checked before asking whether the name was found; testing that first would skip
    // the slow step for unknown names.
    const bool matches = PasswordMatches(found != users.end() ? found->second : standIn, password);
    return found != users.end() && matches;
}
