/*
 * Tells whether a path still leads to the file that was opened. StampOf() takes a file's stamp
 * from stat(), and GoneSince() compares a fresh one with the stamp kept from opening, turning a
 * mismatch or a failed stat() into a reason.
 */
#include "history/SqliteFileIdentity.h"

#include "engine/Format.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

// On failure errno is left as stat() set it; GoneSince() relies on that.
std::optional<FileStamp> StampOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    constexpr std::int64_t kNsPerSecond = 1000000000;
    return FileStamp{status.st_dev, status.st_ino, status.st_size,
                     status.st_mtim.tv_sec * kNsPerSecond + status.st_mtim.tv_nsec};
}

std::optional<StoreError> GoneSince(const QString& path, const FileStamp& opened) {
    const std::optional<FileStamp> now = StampOf(path);
    if (now && now->SameFile(opened))
        return std::nullopt;
    if (now)
        return StoreError{StoreProblem::Gone,
                          "another file has taken its place since it was opened", 0};
    // Saved before the QFileInfo calls below, which may overwrite errno.
    const int cause = errno;
    const QString folder = QFileInfo(path).absolutePath();
    // ENOENT also comes from a missing folder, so that case is tested before the file alone is
    // blamed.
    if (cause == ENOENT && !QFileInfo::exists(folder))
        return StoreError{StoreProblem::Gone,
                          Format("its folder %s was removed since it was opened",
                                 QFile::encodeName(folder).constData()),
                          0};
    if (cause == ENOENT)
        return StoreError{StoreProblem::Gone, "the file was removed or moved since it was opened",
                          0};
    return StoreError{StoreProblem::Gone,
                      Format("the file cannot be found again (%s)", std::strerror(cause)), 0};
}
