// kesto-cli over a history that fails: every command that reads it says so, naming the history
// (never with its password), and exits with 7; never as a missing asset or test (8), nor as an
// asset without tests (0).
#include "CliProcess.h"
#include "support/StoreFailures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitNoHistory = 7;

class FailingHistoryCli : public testing::TestWithParam<StoreFailure> {};

TEST_P(FailingHistoryCli, EveryCommandReadingItExitsSevenNamingIt) {
    TempDir dir;
    const FailingHistory history = GetParam().make(dir.path());
    const std::string pdf = (dir.path() / "report.pdf").string();
    const std::vector<std::vector<std::string>> commands = {
        {"history", kFailingAsset},
        {"history", kFailingAsset, "--json"},
        {"baseline", "--test", "1"},
        {"report", "--asset", kFailingAsset, "--out", pdf},
        {"report", "--test", "1", "--out", pdf},
    };
    for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        command.insert(command.end(), {"--database", history.location});
        CliProcess cli(command, dir.path().string());
        EXPECT_EQ(cli.Wait(60000), kExitNoHistory) << cli.Err();
        EXPECT_NE(cli.Err().find(history.shown), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Err().find(kSecret), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
        EXPECT_FALSE(fs::exists(pdf));
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingHistoryCli, testing::ValuesIn(StoreFailures()),
                         StoreFailureName);

} // namespace
