#include "engine/SafeFileWriter.h"

#include "serial/FileDescriptor.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinksFollowed = 40; // the kernel's own limit
constexpr int kTemporaryNameTries = 100;

// The file a path finally names, after its symbolic links; the path itself when it is none.
// A link whose file does not exist yet leads to the path where that file is to be made.
std::optional<fs::path> FollowLinks(fs::path path) {
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A stream such as a printer line, a terminal or a pipe has no content of its own to keep, and a
// device node cannot be replaced by a file: the bytes go straight to it. It is opened without
// waiting, so that a pipe nobody reads or a line without carrier fails at once instead of
// holding the window; for the same reason a stream that takes the bytes only in part fails. A
// device that cannot take them at all, such as a full one, fails like a full disk.
bool WriteToStream(const fs::path& path, std::string_view bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file.IsOpen() && WriteAll(file.Get(), bytes) && file.Close();
}

// A new file with a name of its own in `directory`. Made with mode 0666 so that the process's
// umask (and a default ACL of the directory) gives a new file the mode any new file gets there.
FileDescriptor CreateTemporaryFile(const fs::path& directory, fs::path& name) {
    std::random_device random;
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        name = directory / (".kesto-" + std::to_string(random()) + ".tmp");
        FileDescriptor file(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.IsOpen() || errno != EEXIST)
            return file;
    }
    return FileDescriptor(-1);
}

// The rename is made durable too; the new content is complete and in place whatever this gives,
// so its outcome does not change the result.
void SyncDirectory(const fs::path& directory) {
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.IsOpen())
        ::fsync(handle.Get());
}

bool ReplaceRegularFile(const fs::path& target, const struct stat* existing,
                        std::string_view bytes) {
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::path temporary;
    FileDescriptor file = CreateTemporaryFile(directory, temporary);
    if (!file.IsOpen())
        return false;
    const bool modeKept = !existing || ::fchmod(file.Get(), existing->st_mode & 07777) == 0;
    const bool complete = modeKept && WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0 &&
                          file.Close() && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!complete) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        return false;
    }
    SyncDirectory(directory);
    return true;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const std::optional<fs::path> target = FollowLinks(path);
    if (!target)
        return false;
    struct stat existing {};
    if (::stat(target->c_str(), &existing) != 0)
        return errno == ENOENT && ReplaceRegularFile(*target, nullptr, bytes);
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))
        return WriteToStream(*target, bytes);
    // A disk, a directory or a socket is never the file the operator meant to save.
    if (!S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // A file the operator may not write stays as it is, although its directory would let a new
    // file take its place.
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    return ReplaceRegularFile(*target, &existing, bytes);
}
