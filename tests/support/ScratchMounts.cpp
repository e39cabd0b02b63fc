/*
 * Wraps mounts in objects and brings about a full file system and an immutable file. Each factory
 * mounts first and then hands the path to a ScratchMount, whose destructor unmounts it unless the
 * path is empty. A failed call becomes an exception with the errno text, which MountsUnavailable
 * returns as its reason.
 */
#include "support/ScratchMounts.h"

#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno, so nothing that may change it should come between the failed call and this one.
[[noreturn]] void Throw(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

ScratchMount ScratchMount::Tmpfs(const fs::path& where, std::size_t bytes) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        Throw("cannot mount a tmpfs at " + where.string());
    return ScratchMount(where);
}

ScratchMount ScratchMount::ReadOnlyView(const fs::path& folder, const fs::path& where) {
    fs::create_directories(where);
    if (::mount(folder.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
        Throw("cannot bind " + folder.string() + " at " + where.string());
    // Owned before the remount, so that a throw below still unmounts the bind.
    ScratchMount view(where);
    // A bind mount is made read-only by mounting it again.
    if (::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        Throw("cannot make " + where.string() + " read-only");
    return view;
}

ScratchMount::ScratchMount(ScratchMount&& other) noexcept : m_path(std::move(other.m_path)) {
    // A moved-from path need not be empty, and one left here would be unmounted twice.
    other.m_path.clear();
}

ScratchMount::~ScratchMount() {
    // Detached: a file a test left open does not keep the mount in the way of its folder.
    if (!m_path.empty())
        ::umount2(m_path.c_str(), MNT_DETACH);
}

std::string MountsUnavailable() {
    // Tried once per process; later calls get the same answer.
    static const std::string why = [] {
        try {
            TempDir dir;
            // The mount is a temporary, gone at the end of this statement and so before dir is
            // deleted.
            ScratchMount::Tmpfs(dir.path() / "probe", 64 * 1024);
            return std::string();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    }();
    return why;
}

void FillFileSystem(const fs::path& folder) {
    const fs::path file = folder / "filler";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        Throw("cannot make " + file.string());
    // Write sizes go 4096, 2048 and so on down to 1, each repeated until a write fails or falls
    // short.
    const std::vector<char> block(4096, 'F');
    // Whole blocks first, then byte by byte for what is left of the last one.
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    // The last write was of a single byte, so it could not be cut short; its errno is saved before
    // close can change it.
    const int cause = errno;
    ::close(fd);
    if (cause != ENOSPC) {
        errno = cause;
        Throw("cannot fill " + folder.string());
    }
}

void SetImmutable(const fs::path& file, bool immutable) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    // The flags are read first so that the file's other flags survive; && stops at the first
    // failure.
    const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                       ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    const int cause = errno;
    if (fd >= 0)
        ::close(fd);
    if (!done) {
        errno = cause;
        Throw("cannot change the immutable flag of " + file.string());
    }
}
