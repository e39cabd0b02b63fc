// The data folder, ~/.local/share/kesto: the one of earlier versions (Kesto/Kesto) moved there
// once by one rename, or left whole where it is, never half of it in each place.
#include "engine/DataFolder.h"
#include "app/KestoDlg.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// XDG_DATA_HOME pointed at a folder of the test's own while it runs.
class DataHome : public ::testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_DATA_HOME");
        m_before = before ? before : "";
        ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    }
    void TearDown() override { ::setenv("XDG_DATA_HOME", m_before.c_str(), 1); }

    fs::path Former() const { return home.path() / "Kesto" / "Kesto"; }
    fs::path New() const { return home.path() / "kesto"; }

    TempDir home;

private:
    std::string m_before;
};

TEST_F(DataHome, TheFolderIsNamedAfterTheProgram) {
    EXPECT_EQ(DataFolder(), New().string());
    WriteFile(New() / "history.sqlite", "new");
    EXPECT_EQ(DataFolder(), New().string());
}

// What there is before the move: the former folder (or a file in its place), the new one.
struct MoveCase {
    const char* name;
    bool former;       // Kesto/Kesto holds history.sqlite and a journal
    bool formerIsFile; // Kesto/Kesto is a file
    bool present;      // kesto holds a history of its own
    DataFolderMove::Outcome outcome;
};

class DataFolderMoveCase : public DataHome, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DataFolderMoveCase, MovesWholeOrLeavesWhole) {
    const MoveCase& c = GetParam();
    if (c.former) {
        WriteFile(Former() / "history.sqlite", "former history");
        WriteFile(Former() / "runs" / "20270104-090000_ST5520_000123.csv", "former journal");
    }
    if (c.formerIsFile)
        WriteFile(Former(), "a file");
    if (c.present)
        WriteFile(New() / "history.sqlite", "present history");

    const DataFolderMove move = MoveFormerDataFolder();
    EXPECT_EQ(move.outcome, c.outcome);
    EXPECT_EQ(move.from, Former().string());
    EXPECT_EQ(move.to, New().string());
    EXPECT_EQ(DataFolderMoveText(move).empty(),
              c.outcome == DataFolderMove::Outcome::NothingToMove);
    EXPECT_EQ(DataFolder(), New().string());

    const bool moved = c.outcome == DataFolderMove::Outcome::Moved;
    if (moved) {
        EXPECT_EQ(ReadFile(New() / "history.sqlite"), "former history");
        EXPECT_EQ(ReadFile(New() / "runs" / "20270104-090000_ST5520_000123.csv"), "former journal");
        EXPECT_FALSE(fs::exists(home.path() / "Kesto")) << "the emptied parent goes too";
    }
    if (c.former && !moved) {
        EXPECT_EQ(ReadFile(Former() / "history.sqlite"), "former history");
    }
    if (c.formerIsFile) {
        EXPECT_EQ(ReadFile(Former()), "a file");
    }
    if (c.present) {
        EXPECT_EQ(ReadFile(New() / "history.sqlite"), "present history");
    }
    // Said once: the next start finds nothing more to move, or the same two folders.
    EXPECT_EQ(MoveFormerDataFolder().outcome,
              moved ? DataFolderMove::Outcome::NothingToMove : c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DataFolderMoveCase,
    ::testing::Values(
        MoveCase{"FormerOnly", true, false, false, DataFolderMove::Outcome::Moved},
        MoveCase{"NewOnly", false, false, true, DataFolderMove::Outcome::NothingToMove},
        MoveCase{"Neither", false, false, false, DataFolderMove::Outcome::NothingToMove},
        MoveCase{"Both", true, false, true, DataFolderMove::Outcome::BothExist},
        MoveCase{"FormerIsAFile", false, true, false, DataFolderMove::Outcome::NotAFolder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataHome, ThePartOfTheFormerParentThatIsNotOursStays) {
    WriteFile(Former() / "history.sqlite", "former history");
    WriteFile(home.path() / "Kesto" / "notes.txt", "someone's notes");
    EXPECT_EQ(MoveFormerDataFolder().outcome, DataFolderMove::Outcome::Moved);
    EXPECT_EQ(ReadFile(home.path() / "Kesto" / "notes.txt"), "someone's notes");
    EXPECT_EQ(ReadFile(New() / "history.sqlite"), "former history");
}

// The former folder on another file system (its parent a link to /dev/shm): rename(2) cannot
// move it there, so it stays whole where it is, said with the system's reason, and stays the
// data folder, so that no run is filed apart from its history.
TEST_F(DataHome, ARenameAcrossFileSystemsFailsSaidAndLeavesEverythingInUse) {
    TempDir elsewhere;
    const fs::path shm = fs::path("/dev/shm") / elsewhere.path().filename();
    struct stat home_status {
    }, shm_status{};
    if (!fs::create_directories(shm / "Kesto") || ::stat(home.path().c_str(), &home_status) != 0 ||
        ::stat(shm.c_str(), &shm_status) != 0 || home_status.st_dev == shm_status.st_dev) {
        std::error_code ignored;
        fs::remove_all(shm, ignored);
        GTEST_SKIP() << "/dev/shm is not another file system here";
    }
    fs::create_directory_symlink(shm / "Kesto", home.path() / "Kesto");
    WriteFile(shm / "Kesto" / "Kesto" / "history.sqlite", "former history");

    const DataFolderMove move = MoveFormerDataFolder();
    EXPECT_EQ(move.outcome, DataFolderMove::Outcome::Failed);
    EXPECT_EQ(move.reason, std::strerror(EXDEV));
    const std::string text = DataFolderMoveText(move);
    EXPECT_NE(text.find(std::strerror(EXDEV)), std::string::npos) << text;
    EXPECT_NE(text.find("still used"), std::string::npos) << text;
    EXPECT_EQ(ReadFile(Former() / "history.sqlite"), "former history");
    EXPECT_FALSE(fs::exists(New()));
    EXPECT_EQ(DataFolder(), Former().string());
    std::error_code ignored;
    fs::remove_all(shm, ignored);
}

// The window says it once in a message, in the operator's words.
TEST_F(DataHome, TheWindowSaysTheMoveInAMessage) {
    WriteFile(Former() / "history.sqlite", "former history");
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    const DataFolderMove move = MoveFormerDataFolder();
    dlg.ReportDataFolderMove(move);
    dlg.ReportDataFolderMove(MoveFormerDataFolder());
    EXPECT_EQ(services.messages,
              std::vector<std::string>{"The data folder moved from " + Former().string() + " to " +
                                       New().string() + "."});
}

} // namespace
