#pragma once
#include <memory>
#include <optional>
#include <string>
#include <sys/acl.h>
#include <sys/types.h>
#include <type_traits>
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

// Gives back what libacl handed out: a list, or the qualifier of one of its entries.
struct AclFree {
    void operator()(void* held) const { acl_free(held); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// From a file's owner and mode and its access list as libacl reads it (null where the file
// system keeps none: the mode says it all); nothing when the list is not a valid one.
std::optional<FileAccess> FileAccessOf(uid_t owner, mode_t mode, acl_t list);

struct FileAccessRead {
    std::optional<FileAccess> access;
    std::string error; // why not, in a few words
};

// Of the file `path` leads to, through symbolic links: what is read is that file.
FileAccessRead ReadFileAccess(const std::string& path);
