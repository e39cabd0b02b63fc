// kesto-cli takes up the data folder of earlier versions (Kesto/Kesto): moved to kesto at its
// first start, said once on standard error, and used from there.
#include "CliProcess.h"
#include "support/ProcedureText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(DataFolderMove, TheFirstStartMovesTheFormerFolderAndSaysItOnce) {
    TempDir dir;
    const fs::path former = dir.path() / "Kesto" / "Kesto";
    fs::create_directories(former / "procedures");
    std::ofstream(former / "procedures" / "mine.toml")
        << ProcedureText("mine", {{"U-E", 500, "1m"}});

    CliProcess first({"procedure", "list"}, dir.path().string());
    ASSERT_EQ(first.Wait(20000), 0) << first.Err();
    EXPECT_EQ(first.Err(), "kesto-cli: the data folder moved from " + former.string() + " to " +
                               (dir.path() / "kesto").string() + "\n");
    EXPECT_NE(first.Out().find("mine"), std::string::npos) << first.Out();
    EXPECT_TRUE(fs::exists(dir.path() / "kesto" / "procedures" / "mine.toml"));
    EXPECT_FALSE(fs::exists(former));

    CliProcess second({"procedure", "list"}, dir.path().string());
    ASSERT_EQ(second.Wait(20000), 0) << second.Err();
    EXPECT_EQ(second.Err(), "");
    EXPECT_NE(second.Out().find("mine"), std::string::npos) << second.Out();
}
