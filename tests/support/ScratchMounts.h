#pragma once
#include <filesystem>
#include <string>

// File systems mounted for a test, to meet for real what disks do: a small tmpfs that fills up,
// a folder seen through a read-only bind mount. Mounting takes the right to (root, or
// CAP_SYS_ADMIN); without it the tests skip, saying why (SKIP_WITHOUT_MOUNTS).
class ScratchMount {
public:
    // A tmpfs of `bytes` at `where`, which is made.
    static ScratchMount Tmpfs(const std::filesystem::path& where, std::size_t bytes);
    // `folder` as it is, seen read-only at `where`, which is made.
    static ScratchMount ReadOnlyView(const std::filesystem::path& folder,
                                     const std::filesystem::path& where);
    ~ScratchMount();
    ScratchMount(ScratchMount&& other) noexcept;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ScratchMount& operator=(ScratchMount&&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit ScratchMount(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

// Why this process cannot mount file systems; empty when it can.
std::string MountsUnavailable();

#define SKIP_WITHOUT_MOUNTS()                                                                      \
    if (const std::string why = MountsUnavailable(); !why.empty())                                 \
    GTEST_SKIP() << "cannot mount file systems here (" << why << "): the test needs root"

// Writes a file in `folder` until its file system has no byte left.
void FillFileSystem(const std::filesystem::path& folder);

// Makes the file immutable (chattr +i), or writable again: a file read-only even to root.
void SetImmutable(const std::filesystem::path& file, bool immutable);
