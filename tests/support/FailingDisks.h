#pragma once
#include "history/HistoryStore.h"
#include "support/ScratchMounts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// A history of one test of M7-PUMP (test 1, of 120 readings) on a disk that fails it, each made
// for real: a full tmpfs, a file made immutable, a read-only bind mount, a damaged file.
struct FailingDisk {
    const char* name;
    // Makes the history under `folder`, the mounts it takes in `mounts`; the file to open.
    std::filesystem::path (*make)(const std::filesystem::path& folder,
                                  std::vector<ScratchMount>& mounts);
    StoreProblem problem;
    const char* words; // in what kesto-cli and kesto-report say of it
    bool readable;     // a program that only reads still reads it
    bool mounts;       // it takes a mount (SKIP_WITHOUT_MOUNTS)
};

const std::vector<FailingDisk>& FailingDisks();

// The size of the tmpfs that a history on a disk of its own is made on.
inline constexpr std::size_t kSmallDiskBytes = 2 * 1024 * 1024;

// The history of one test of M7-PUMP at `file`, closed; throws when it cannot be made.
void MakeOneTestHistory(const std::filesystem::path& file);

inline void PrintTo(const FailingDisk& disk, std::ostream* out) {
    *out << disk.name;
}

// A case of each failing disk: a folder of its own and the mounts made in it, undone before the
// folder goes; a disk that takes a mount is skipped where mounting is not allowed.
class FailingDiskTest : public testing::TestWithParam<FailingDisk> {
protected:
    void SetUp() override {
        if (GetParam().mounts) {
            SKIP_WITHOUT_MOUNTS();
        }
    }
    TempDir m_dir;
    std::vector<ScratchMount> m_mounts; // unmounted before the folder goes
};
