#include "web/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr unsigned kRightBits = 07;
// The largest attribute value Linux keeps (XATTR_SIZE_MAX).
constexpr std::size_t kMostListBytes = 65536;

template <typename Number> Number LittleEndianAt(const std::string& bytes, std::size_t at) {
    Number value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    if constexpr (sizeof value == 2)
        return le16toh(value);
    else
        return le32toh(value);
}

} // namespace

std::optional<FileAccess> FileAccessOf(uid_t owner, mode_t mode, const std::string& list) {
    FileAccess access;
    access.owner = owner;
    access.group = (mode >> 3) & kRightBits;
    access.others = mode & kRightBits;
    if (list.empty())
        return access;
    constexpr std::size_t header = sizeof(posix_acl_xattr_header);
    constexpr std::size_t entry = sizeof(posix_acl_xattr_entry);
    if (list.size() < header || (list.size() - header) % entry != 0 ||
        LittleEndianAt<std::uint32_t>(list, 0) != POSIX_ACL_XATTR_VERSION)
        return std::nullopt;
    unsigned groups = 0;
    unsigned mask = kRightBits; // a list without named entries has no mask
    bool othersNamed = false;
    for (std::size_t at = header; at < list.size(); at += entry) {
        const unsigned tag = LittleEndianAt<std::uint16_t>(list, at);
        const unsigned rights = LittleEndianAt<std::uint16_t>(list, at + 2) & kRightBits;
        const uid_t id = LittleEndianAt<std::uint32_t>(list, at + 4);
        switch (tag) {
        case ACL_USER_OBJ:
            break;
        case ACL_USER:
            access.users.push_back({id, rights});
            break;
        case ACL_GROUP_OBJ:
        case ACL_GROUP:
            groups |= rights;
            break;
        case ACL_MASK:
            mask = rights;
            break;
        case ACL_OTHER:
            access.others = rights;
            othersNamed = true;
            break;
        default:
            return std::nullopt;
        }
    }
    if (!othersNamed)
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
    std::string list(kMostListBytes, '\0');
    const ssize_t size =
        ::getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    if (size >= 0)
        list.resize(static_cast<std::size_t>(size));
    else if (errno == ENODATA || errno == ENOTSUP)
        list.clear(); // no list: the mode says it all
    else
        return {std::nullopt,
                std::string("its access list cannot be read: ") + std::strerror(errno)};
    std::optional<FileAccess> access = FileAccessOf(status.st_uid, status.st_mode, list);
    if (!access)
        return {std::nullopt, "its access list is not one this program understands"};
    return {std::move(access), {}};
}
