// kesto-web over a history whose disk fails it, each failure made for real: a sound copy that
// cannot be written (a read-only mount, an immutable file) is served; a full disk or a damaged
// file is named for what it is, with status 7.
#include "HttpClient.h"
#include "WebProcess.h"
#include "support/FailingDisks.h"
#include "support/ScratchMounts.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class WebOnFailingDisk : public FailingDiskTest {};

TEST_P(WebOnFailingDisk, ServesASoundCopyAndNamesWhatIsNot) {
    const FailingDisk& disk = GetParam();
    const fs::path file = disk.make(m_dir.path() / "disk", m_mounts);
    const std::string folder = (m_dir.path() / "home").string();
    fs::create_directories(folder);
    if (!disk.readable) {
        CliProcess web(ProgramPath{KESTO_WEB_PROGRAM},
                       {"--database", file.string(), "--listen", "127.0.0.1:0"}, folder);
        EXPECT_EQ(web.Wait(60000), 7) << web.Err();
        EXPECT_NE(web.Err().find(file.string() + " "), std::string::npos) << web.Err();
        EXPECT_NE(web.Err().find(disk.words), std::string::npos) << web.Err();
        return;
    }
    const WebProcess web(file.string(), folder);
    ASSERT_NE(web.port(), 0) << web.started();
    const HttpAnswer fleet = Get(web.port(), "/");
    EXPECT_EQ(fleet.status, 200);
    EXPECT_NE(fleet.body.find("M7-PUMP"), std::string::npos) << fleet.body;
    const HttpAnswer asset = Get(web.port(), "/asset/M7-PUMP");
    EXPECT_EQ(asset.status, 200);
    EXPECT_NE(asset.body.find("Feed pump motor"), std::string::npos) << asset.body;
}

INSTANTIATE_TEST_SUITE_P(Disks, WebOnFailingDisk, testing::ValuesIn(FailingDisks()),
                         [](const testing::TestParamInfo<FailingDisk>& info) {
                             return info.param.name;
                         });

} // namespace
