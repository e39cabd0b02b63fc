#include "web/FileAccess.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr unsigned kRightBits = 07;

struct RightBit {
    acl_perm_t permission;
    unsigned bit; // in a mode's digit
};
constexpr RightBit kRightBitsOf[] = {{ACL_READ, 04}, {ACL_WRITE, 02}, {ACL_EXECUTE, 01}};

// An entry's rights as in a mode's digit; nothing when libacl cannot say them.
std::optional<unsigned> EntryRights(acl_entry_t entry) {
    acl_permset_t permissions = nullptr;
    if (acl_get_permset(entry, &permissions) != 0)
        return std::nullopt;
    unsigned rights = 0;
    for (const auto& [permission, bit] : kRightBitsOf) {
        const int granted = acl_get_perm(permissions, permission);
        if (granted < 0)
            return std::nullopt;
        if (granted == 1)
            rights |= bit;
    }
    return rights;
}

// The user an ACL_USER entry names; nothing when libacl cannot say it.
std::optional<uid_t> EntryUser(acl_entry_t entry) {
    const std::unique_ptr<void, AclFree> qualifier(acl_get_qualifier(entry));
    if (!qualifier)
        return std::nullopt;
    return *static_cast<const uid_t*>(qualifier.get());
}

} // namespace

std::optional<FileAccess> FileAccessOf(uid_t owner, mode_t mode, acl_t list) {
    FileAccess access;
    access.owner = owner;
    access.group = (mode >> 3) & kRightBits;
    access.others = mode & kRightBits;
    if (list == nullptr)
        return access;
    // A valid list has one entry each for the owner, the owning group and everyone else, and a
    // mask where it names anyone: what the kernel keeps. Anything else is not trusted.
    if (acl_valid(list) != 0)
        return std::nullopt;
    unsigned groups = 0;
    unsigned mask = kRightBits; // a list without named entries has no mask
    acl_entry_t entry = nullptr;
    int got = acl_get_entry(list, ACL_FIRST_ENTRY, &entry);
    for (; got == 1; got = acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        const std::optional<unsigned> rights = EntryRights(entry);
        if (acl_get_tag_type(entry, &tag) != 0 || !rights)
            return std::nullopt;
        switch (tag) {
        case ACL_USER_OBJ:
            break;
        case ACL_USER: {
            const std::optional<uid_t> user = EntryUser(entry);
            if (!user)
                return std::nullopt;
            access.users.push_back({*user, *rights});
            break;
        }
        case ACL_GROUP_OBJ:
        case ACL_GROUP:
            groups |= *rights;
            break;
        case ACL_MASK:
            mask = *rights;
            break;
        case ACL_OTHER:
            access.others = *rights;
            break;
        default:
            return std::nullopt;
        }
    }
    if (got != 0)
        return std::nullopt;
    access.group = groups & mask;
    for (FileAccess::NamedUser& user : access.users)
        user.rights &= mask;
    return access;
}

FileAccessRead ReadFileAccess(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {std::nullopt, std::strerror(errno)};
    // Where the file has no list of its own, libacl makes the one its mode stands for.
    const AccessList list(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    if (!list && errno != ENOTSUP && errno != ENODATA)
        return {std::nullopt,
                std::string("its access list cannot be read: ") + std::strerror(errno)};
    std::optional<FileAccess> access = FileAccessOf(status.st_uid, status.st_mode, list.get());
    if (!access)
        return {std::nullopt, "its access list is not one this program understands"};
    return {std::move(access), {}};
}
