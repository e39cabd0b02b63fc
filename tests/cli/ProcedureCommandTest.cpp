// kesto-cli procedure list and show, as a process of its own: the built-in procedures, a user's
// own beside them and in place of one, and a wrong file refused with its line.
#include "CliProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The user's procedures folder in the data folder kesto-cli is given.
fs::path UserProcedures(const TempDir& dir) {
    const fs::path folder = dir.path() / "Kesto" / "Kesto" / "procedures";
    // The folders must exist before Write is called, because an output stream creates a file but
    // not the folders above it.
    fs::create_directories(folder);
    return folder;
}

// Binary mode keeps each "\n" as the single byte written, and the temporary stream closes at the
// end of the statement, so the file is complete before a child process is started on it.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ProcedureCommand, ListsTheBuiltInOnesAndTheUsersOwnInTheirPlace) {
    TempDir dir;
    // This file takes the row of the built-in spot, while cable below is a new name, so two files
    // add one row: 1 header + 5 + 1 = 7 lines.
    Write(UserProcedures(dir) / "spot.toml",
          "name = \"spot\"\ndescription = \"Our spot: 2 min at 1000 V\"\n"
          "[[step]]\npoint = \"test\"\nvoltage = 1000\nduration = \"2m\"\n");
    // A file that cannot be used still gets its row, marked as not readable, and does not change
    // the exit status of the list.
    Write(UserProcedures(dir) / "cable.toml", "name = \"cable\"\n[[step]]\nvoltage = 9\n");
    CliProcess list({"procedure", "list"}, dir.path().string());
    ASSERT_EQ(list.Wait(20000), 0) << list.Err();
    const std::vector<std::string> lines = Lines(list.Out());
    ASSERT_EQ(lines.size(), 7u) << list.Out(); // the header, five built in, one user's more
    // The space after the name keeps a longer name with the same beginning from matching. A
    // missing row gives an empty string, so the checks below fail with the whole output shown.
    const auto row = [&](const std::string& name) {
        for (const std::string& line : lines)
            if (line.rfind(name + " ", 0) == 0)
                return line;
        return std::string();
    };
    EXPECT_NE(row("spot").find("user"), std::string::npos) << list.Out();
    EXPECT_NE(row("spot").find("Our spot"), std::string::npos) << list.Out();
    EXPECT_NE(row("motor-phases").find("built in"), std::string::npos) << list.Out();
    EXPECT_NE(row("cable").find("not readable"), std::string::npos) << list.Out();
}

TEST(ProcedureCommand, ShowsTheStepsOfABuiltInOneAsTextAndJson) {
    TempDir dir;
    CliProcess text({"procedure", "show", "step-voltage"}, dir.path().string());
    ASSERT_EQ(text.Wait(20000), 0) << text.Err();
    const std::vector<std::string> lines = Lines(text.Out());
    // The size has to be asserted first, as the checks below index up to lines[5]; step n stands
    // at lines[n + 1].
    ASSERT_EQ(lines.size(), 6u) << text.Out(); // the name, the header, four steps
    EXPECT_EQ(lines[2].rfind("1 ", 0), 0u) << text.Out();
    EXPECT_NE(lines[2].find("125 V"), std::string::npos) << text.Out();
    EXPECT_NE(lines[5].find("1000 V"), std::string::npos) << text.Out();
    EXPECT_NE(lines[5].find("1 min"), std::string::npos) << text.Out();

    CliProcess json({"procedure", "show", "transformer", "--json"}, dir.path().string());
    ASSERT_EQ(json.Wait(20000), 0) << json.Err();
    EXPECT_NE(json.Out().find("\"point\":\"HV-LV\""), std::string::npos) << json.Out();
    // A voltage left to be given at the run appears as the string "ask" where other steps have a
    // number.
    EXPECT_NE(json.Out().find("\"voltage\":\"ask\""), std::string::npos) << json.Out();
    EXPECT_NE(json.Out().find("\"duration_s\":600"), std::string::npos) << json.Out();
}

TEST(ProcedureCommand, AWrongFileIsRefusedWithItsLineAndAnUnknownNameIsNotFound) {
    TempDir dir;
    const fs::path file = dir.path() / "mine.toml";
    Write(file, "name = \"mine\"\n\n[[step]]\npoint = \"U-E\"\nvoltage = 600\n");
    CliProcess wrong({"procedure", "show", file.string()}, dir.path().string());
    EXPECT_EQ(wrong.Wait(20000), 6);
    EXPECT_NE(wrong.Err().find("mine.toml:5: step 1, voltage: must be one of"), std::string::npos)
        << wrong.Err();
    EXPECT_TRUE(wrong.Out().empty());

    // A name that matches nothing exits with 8, apart from the 6 of a file that was found but is
    // wrong.
    CliProcess unknown({"procedure", "show", "no-such-one"}, dir.path().string());
    EXPECT_EQ(unknown.Wait(20000), 8);
    EXPECT_NE(unknown.Err().find("no-such-one"), std::string::npos) << unknown.Err();

    CliProcess usage({"procedure", "run-it"}, dir.path().string());
    EXPECT_EQ(usage.Wait(20000), 2);
}

} // namespace
