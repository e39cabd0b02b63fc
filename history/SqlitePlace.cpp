/*
 * Gathers what the file system tells of a history file and turns it, alone or with SQLite's error
 * code, into a reason a person can act on. ReadPlaceFacts() makes the system calls; the judging
 * functions after it work only on the facts they are handed, so those should be read close to the
 * failure they explain. SqliteFailure() falls back on WriteRefusal() for the read-only cases,
 * while ReadsAsImmutable() picks the way a reader opens the file.
 */
#include "history/SqlitePlace.h"

#include "engine/Format.h"

#include <QFileInfo>
#include <QSqlError>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// SQLite's primary result codes (the low byte of an extended one).
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

int WriteError(const QByteArray& path, int mode) {
    return ::access(path.constData(), mode) == 0 ? 0 : errno;
}

// An extended code holds the primary one in its low byte: 266 is 10 + 256, so it gives 10, an I/O
// error. A code that is not a number gives nothing, which equals none of the constants above.
std::optional<int> PrimaryCode(const QSqlError& error) {
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? std::optional(code & 0xff) : std::nullopt;
}

bool NearlyFull(const SqlitePlaceFacts& facts) {
    return facts.freeBytes && *facts.freeBytes < kNearlyFullBytes;
}

} // namespace

SqlitePlaceFacts ReadPlaceFacts(const QString& path) {
    SqlitePlaceFacts facts;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat status {};
    facts.fileExists = ::stat(file.constData(), &status) == 0;
    struct statvfs system {};
    if (::statvfs(folder.constData(), &system) == 0) {
        facts.mountReadOnly = (system.f_flag & ST_RDONLY) != 0;
        // Widened before multiplying, so that a 32-bit block count cannot overflow. 256 blocks of
        // 4096 bytes make 1048576, which is exactly kNearlyFullBytes and so not yet nearly full.
        facts.freeBytes = static_cast<std::uint64_t>(system.f_bavail) * system.f_frsize;
    }
    if (facts.fileExists)
        facts.fileWriteError = WriteError(file, W_OK);
    facts.folderWriteError = WriteError(folder, W_OK | X_OK);
    const QByteArray wal = file + "-wal";
    // An errno other than ENOENT leaves walPresent unset: the -wal may be there.
    if (::stat(wal.constData(), &status) == 0)
        facts.walPresent = true;
    else if (errno == ENOENT)
        facts.walPresent = false;
    return facts;
}

std::optional<StoreError> WriteRefusal(const SqlitePlaceFacts& facts) {
    // Asked first, because on a read-only mount the access checks fail as well and would blame the
    // file or its folder.
    if (facts.mountReadOnly.value_or(false) || facts.fileWriteError == EROFS ||
        facts.folderWriteError == EROFS)
        return StoreError{StoreProblem::ReadOnlyMount, std::strerror(EROFS), 0};
    if (facts.fileWriteError != 0)
        return StoreError{StoreProblem::ReadOnlyFile,
                          Format("the file is read-only (%s)", std::strerror(facts.fileWriteError)),
                          0};
    if (facts.folderWriteError != 0)
        return StoreError{
            StoreProblem::ReadOnlyFile,
            Format("its folder takes no new file (%s)", std::strerror(facts.folderWriteError)), 0};
    return std::nullopt;
}

bool ReadsAsImmutable(const SqlitePlaceFacts& facts) {
    // An unset walPresent does not equal false, so a -wal that could not be looked for rules out
    // immutable reading; `!facts.walPresent` would let it through.
    return facts.mountReadOnly.value_or(false) && facts.walPresent == false;
}

StoreError SqliteFailure(const QSqlError& error, const SqlitePlaceFacts& facts,
                         StoreProblem otherwise) {
    const std::optional<int> code = PrimaryCode(error);
    const std::string said = error.text().toStdString();
    // A full disk or a read-only place shows as a failed I/O, or as a -shm that cannot be made.
    const bool ioFailed = code == kSqliteIoError || code == kSqliteCantOpen;
    if (code == kSqliteFull || (ioFailed && NearlyFull(facts)))
        return {StoreProblem::DiskFull,
                facts.freeBytes ? Format("%s, %llu bytes free", std::strerror(ENOSPC),
                                         static_cast<unsigned long long>(*facts.freeBytes))
                                : std::string(std::strerror(ENOSPC)),
                0};
    // Without a refusal in the facts, the code falls through to `otherwise` below.
    if (code == kSqliteReadOnly || ioFailed)
        if (std::optional<StoreError> refusal = WriteRefusal(facts))
            return *refusal;
    if (code == kSqliteNotADatabase || code == kSqliteCorrupt)
        return {StoreProblem::NotADatabase, said, 0};
    return {otherwise, said, 0};
}
