#pragma once
#include "history/HistoryStore.h"

#include <QString>
#include <optional>

#include <sys/types.h>

// Which file a path leads to, and how it stood: a connection keeps the one it opened, to find
// the file removed, moved or replaced behind its back (SQLite would go on writing into a file
// that no folder holds any more, and report it stored).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;

    bool SameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

// The file's stamp; nothing when it cannot be read (errno says why).
std::optional<FileStamp> StampOf(const QString& path);

// Why the history file at `path` is no longer the one `opened` stamps, in words: removed with
// its folder or alone, or replaced. Nothing while it is the same file. Anything that cannot be
// told counts as gone, so that no write goes where it cannot be found.
std::optional<StoreError> GoneSince(const QString& path, const FileStamp& opened);
