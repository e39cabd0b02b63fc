#pragma once
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Who besides a file's owner may read or change it: its mode and, where it has one, its POSIX
// access list. With a list, the group bits stat shows are the list's mask, not the owning
// group's rights (systemd's LoadCredential= hands a service root's file of mode 0400 with an
// entry for the service's user, which stat shows as 0440): the list says who is behind them.
struct FileAccess {
    struct NamedUser {
        uid_t user;
        unsigned rights;
    };
    uid_t owner = 0;
    // Rights as in a mode's digit (4 read, 2 write, 1 execute), a list's entries after its mask.
    unsigned group = 0;           // the owning group and every group the list names
    unsigned others = 0;          // everyone else
    std::vector<NamedUser> users; // the users the list names
};

// From a file's owner and mode and the bytes of its system.posix_acl_access attribute (the
// kernel's form; empty when it has none); nothing when those bytes are not a list.
std::optional<FileAccess> FileAccessOf(uid_t owner, mode_t mode, const std::string& list);

struct FileAccessRead {
    std::optional<FileAccess> access;
    std::string error; // why not, in a few words
};

// Of the file `path` leads to, through symbolic links: what is read is that file.
FileAccessRead ReadFileAccess(const std::string& path);
