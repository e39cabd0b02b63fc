/*
 * Decides which of two folders under the generic data location holds the data, and moves the
 * former one to the new name by a rename. DataFolder keeps no state and looks at the disk on each
 * call, so its answer can change once MoveFormerDataFolder has run; a path fetched before the move
 * may no longer exist. DataFolderMoveText puts the result of a move into words.
 */
#include "engine/DataFolder.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string DataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

// lstat does not follow links, so even a link that points nowhere counts as something in the way.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Renames without replacing what may have appeared at `to` meanwhile; a file system that
// cannot say so atomically is asked first.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
    // Any other error, EEXIST among them, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Needed because a plain rename would silently replace an empty folder at `to`.
    if (Exists(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string NewDataFolder() {
    return DataHome() + "/kesto";
}

std::string FormerDataFolder() {
    return DataHome() + "/Kesto/Kesto";
}

// Unlike Exists, this follows links: a link to a folder is a folder here.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string DataFolder() {
    // A former folder that could not be moved stays in use, so that no run is filed apart from
    // the history it belongs with.
    std::string former = FormerDataFolder();
    // With both folders present the new one is named, in line with the BothExist message.
    if (IsFolder(former) && !Exists(NewDataFolder()))
        return former;
    return NewDataFolder();
}

DataFolderMove MoveFormerDataFolder() {
    const std::string formerParent = DataHome() + "/Kesto";
    DataFolderMove move{.outcome = DataFolderMove::Outcome::NothingToMove,
                        .from = FormerDataFolder(),
                        .to = NewDataFolder(),
                        .reason = {}};
    struct stat status {};
    if (::stat(move.from.c_str(), &status) != 0)
        return move;
    if (!S_ISDIR(status.st_mode)) {
        move.outcome = DataFolderMove::Outcome::NotAFolder;
        return move;
    }
    // The error comes back as a value, so later calls that set errno cannot change the reason
    // reported below.
    const int error = RenameNoReplace(move.from, move.to);
    // ENOTEMPTY is what rename may give when a folder with content is already at the new place; it
    // means the same as EEXIST here.
    if (error == EEXIST || error == ENOTEMPTY) {
        move.outcome = DataFolderMove::Outcome::BothExist;
        return move;
    }
    if (error != 0) {
        move.outcome = DataFolderMove::Outcome::Failed;
        move.reason = std::strerror(error);
        return move;
    }
    move.outcome = DataFolderMove::Outcome::Moved;
    // The organisation's folder held only this one; gone when empty, kept otherwise.
    ::rmdir(formerParent.c_str());
    return move;
}

std::string DataFolderMoveText(const DataFolderMove& move) {
    switch (move.outcome) {
    case DataFolderMove::Outcome::NothingToMove:
        return {};
    case DataFolderMove::Outcome::Moved:
        return "the data folder moved from " + move.from + " to " + move.to;
    case DataFolderMove::Outcome::BothExist:
        return "the data folder is " + move.to + "; the former one, " + move.from +
               ", is there too and was left as it is: move what it holds by hand";
    case DataFolderMove::Outcome::NotAFolder:
        return move.from + " is not a folder and was left as it is; the data folder is " + move.to;
    case DataFolderMove::Outcome::Failed:
        return "the data folder " + move.from + " could not be moved to " + move.to + " (" +
               move.reason + "): it is left as it is and still used; move it by hand";
    }
    // Reached only by a value outside the enum, as each outcome returns above.
    return {};
}
