/*
 * Builds the table of failing disks that parameterised tests run over. The makers that need a
 * mount add it to the caller's list, which has to outlive every use of the returned path. In each
 * case a good history is written first and the disk or file spoiled afterwards, because the
 * spoiled one could not take that write.
 */
#include "support/FailingDisks.h"

#include "history/HistoryFixture.h"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A history on a small tmpfs of its own at `folder`/disk.
fs::path OnSmallDisk(const fs::path& folder, std::vector<ScratchMount>& mounts) {
    // Mounted before the file is made; otherwise the history would land in the plain folder and be
    // hidden by the mount.
    mounts.push_back(ScratchMount::Tmpfs(folder / "disk", kSmallDiskBytes));
    const fs::path file = folder / "disk" / "history.sqlite";
    MakeOneTestHistory(file);
    return file;
}

} // namespace

void MakeOneTestHistory(const fs::path& file) {
    using namespace history_fixture;
    HistoryStore store;
    // Storing is tried only once the open has succeeded, and either failure ends in the same
    // exception.
    if (!store.Open(file.string()) ||
        !store.StoreTest(MotorRecord(30), PowerLawRun("first", kFirstTestMs, 8e8, 0.35), 20))
        throw std::runtime_error("cannot make a history: " + store.Error().detail);
}

const std::vector<FailingDisk>& FailingDisks() {
    // Built once on the first call, so the returned reference stays valid until the program ends.
    static const std::vector<FailingDisk> disks = {
        {"FullDisk",
         [](const fs::path& folder, std::vector<ScratchMount>& mounts) {
             const fs::path file = OnSmallDisk(folder, mounts);
             // The parent folder is the mount itself, so only the small tmpfs fills up.
             FillFileSystem(file.parent_path());
             return file;
         },
         StoreProblem::DiskFull, "is full (No space left on device", false, true},
        {"ReadOnlyFile",
         [](const fs::path& folder, std::vector<ScratchMount>& mounts) {
             const fs::path file = OnSmallDisk(folder, mounts);
             // The immutable flag stops root as well, which permission bits would not.
             SetImmutable(file, true);
             return file;
         },
         StoreProblem::ReadOnlyFile,
         "can be read but not written: the file is read-only (Operation not permitted)", true,
         true},
        {"ReadOnlyMount",
         [](const fs::path& folder, std::vector<ScratchMount>& mounts) {
             // Written through the writable folder; the same file is then handed out through its
             // read-only view.
             MakeOneTestHistory(folder / "rw" / "history.sqlite");
             mounts.push_back(ScratchMount::ReadOnlyView(folder / "rw", folder / "ro"));
             return folder / "ro" / "history.sqlite";
         },
         StoreProblem::ReadOnlyMount,
         "its file system is mounted read-only (Read-only file system)", true, true},
        {"DamagedFile",
         [](const fs::path& folder, std::vector<ScratchMount>&) {
             const fs::path file = folder / "history.sqlite";
             MakeOneTestHistory(file);
             // The first page's b-tree header trampled: the schema cannot be read.
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             // SQLite's own file header takes bytes 0 to 99 and stays intact; bytes 100 to 499 are
             // overwritten. The stream closes on return, so the damage is in the file before
             // anyone opens it.
             bytes.seekp(100);
             bytes << std::string(400, '\x7f');
             return file;
         },
         StoreProblem::NotADatabase, "is not a history database (damaged?)", false, false},
    };
    return disks;
}
