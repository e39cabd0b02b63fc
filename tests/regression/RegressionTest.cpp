#include "files/FileTestSupport.h"
#include "fuzz/BackupFileChecks.h"
#include "fuzz/FileNameChecks.h"
#include "fuzz/ReplyHarness.h"
#include "fuzz/RestoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The kept inputs of one fuzz target, in name order: the cases kept here and the fuzzers'
// minimised corpus. Read when the test runs, so that an input added to either folder is replayed
// without any change to the build.
std::vector<fs::path> KeptInputs(const char* target) {
    std::vector<fs::path> files;
    for (const fs::path& folder :
         {fs::path(KESTO_REGRESSION_INPUTS), fs::path(KESTO_FUZZ_CORPUS)}) {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(folder / target, missing))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A reply input: the harness header (reply kind, read-back step, flags, bytes per tick less
// one, run ticks) and then the line.
std::string ReplyInput(std::uint8_t kind, std::uint8_t step, std::uint8_t flags,
                       std::uint8_t perTickLessOne, const std::string& line) {
    return std::string{static_cast<char>(kind), static_cast<char>(step), static_cast<char>(flags),
                       static_cast<char>(perTickLessOne), '\0'} +
           line;
}

constexpr std::uint8_t kLineIdle = 0x10;

void ExpectTheEngineReadsTheLine(ReplyHarness::Line line) {
    ReplyHarness harness(line);
    const SessionState& state = harness.State();
    // A silent line: the start-up watchdog closes the port, and says why.
    ASSERT_EQ(harness.Run(AsBytes(ReplyInput(44, 2, kLineIdle, 199, ""))), "");
    EXPECT_FALSE(state.m_pCom->IsOpen());
    EXPECT_EQ(harness.Host().Count(Drop::Silent), 1);
    // The next input finds the port open again: the identity while the connection is checked
    // (the tick makes the step 2).
    ASSERT_EQ(
        harness.Run(AsBytes(ReplyInput(44, 1, kLineIdle, 199, "TELKOR,ST5520,000123,1.00\r\n"))),
        "");
    EXPECT_EQ(state.m_strDeviceId, "ST5520_000123");
    EXPECT_EQ(harness.Host().Count(EngineEvent::Identified), 1);
    EXPECT_EQ(harness.Host().Count(Drop::Silent), 0); // counted per input
    // A lower limit split over three ticks of four bytes, read once when its CR comes.
    ASSERT_EQ(harness.Run(AsBytes(ReplyInput(15, 23, kLineIdle, 3, "1.2E+08\r\n"))), "");
    EXPECT_EQ(state.m_strLower, "120.00");
    // Two replies in one line, both with the kind in force.
    ASSERT_EQ(harness.Run(AsBytes(ReplyInput(7, 23, kLineIdle, 199, "0.5;0.7\r\n"))), "");
    EXPECT_EQ(state.m_strVMonitor, "0.7");
}

} // namespace

TEST(RegressionTest, EveryKeptReplyInputLeavesTheEngineSoundOnEitherLine) {
    const std::vector<fs::path> files = KeptInputs("reply");
    ASSERT_FALSE(files.empty());
    for (const auto line : {ReplyHarness::Line::Memory, ReplyHarness::Line::PseudoTerminal}) {
        ReplyHarness harness(line);
        for (const fs::path& file : files)
            EXPECT_EQ(harness.Run(AsBytes(ReadBytes(file))), "") << file.filename();
    }
}

TEST(RegressionTest, EveryKeptBackupInputReadsAndRoundTripsSoundly) {
    const std::vector<fs::path> files = KeptInputs("backup");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files)
        EXPECT_EQ(CheckBackupFileInput(AsBytes(ReadBytes(file))), "") << file.filename();
}

TEST(RegressionTest, EveryKeptFileNameInputMakesOneFileInItsDirectory) {
    const std::vector<fs::path> files = KeptInputs("filename");
    ASSERT_FALSE(files.empty());
    ScratchDirectory dir;
    for (const fs::path& file : files)
        EXPECT_EQ(CheckFileNameInput(AsBytes(ReadBytes(file)), dir.Path()), "") << file.filename();
}

TEST(RegressionTest, EveryKeptBackupFileRestoresSoundly) {
    const std::vector<fs::path> files = KeptInputs("restore");
    ASSERT_FALSE(files.empty());
    RestoreHarness harness;
    for (const fs::path& file : files)
        EXPECT_EQ(harness.Run(ReadBytes(file)), "") << file.filename();
}

// The replays above prove something only if the harness really puts the bytes on the line and
// the engine really reads them.
TEST(RegressionTest, ReplyHarnessDeliversTheLineToTheEngine) {
    for (const auto line : {ReplyHarness::Line::Memory, ReplyHarness::Line::PseudoTerminal}) {
        SCOPED_TRACE(line == ReplyHarness::Line::Memory ? "in memory" : "pseudo-terminal");
        ExpectTheEngineReadsTheLine(line);
    }
}
TEST(RegressionTest, RestoreHarnessRestoresTheFileIntoTheSession) {
    RestoreHarness harness;
    const SessionState& state = harness.State();
    ASSERT_EQ(harness.Run("500\nCUR2MA\nDAR\nCONTINUE\nPASS\nSLOW\nON\nTYPE1\nON\nOFF\nOFF\n"
                          "TRIGGER\nFAST\nON\nEACH\n10.00\n0.50\n60.00\n1.00\n0.20\n1\n"),
              "");
    EXPECT_EQ(state.m_strVoltage, "500");
    EXPECT_EQ(state.m_strAnalog, "EACH");
    EXPECT_EQ(state.m_strShortTime, "0.20");
    EXPECT_EQ(state.m_bHeader, 1);
    EXPECT_EQ(state.m_nRestoreStep, 21); // the chain ran to its end
    EXPECT_TRUE(state.m_strLog.starts_with(":VOLTAGE 500\r\n")) << state.m_strLog;
    EXPECT_TRUE(state.m_strLog.ends_with(":HEADER ON\r\n")) << state.m_strLog;
}
