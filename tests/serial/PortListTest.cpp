/*
 * Builds directories of symbolic links to pseudo-terminals and checks which of them the port
 * search lists, in what order, and which stable name it finds for a device. The directory is
 * passed in, so the tests control the links that are found there. A pseudo-terminal object has to
 * outlive the checks on its links, because a link counts only while its target is live.
 */
#include "serial/PortList.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool listed(const std::vector<std::string>& ports, const fs::path& path) {
    return std::find(ports.begin(), ports.end(), path.string()) != ports.end();
}

} // namespace

TEST(PortList, LinksToLivePseudoTerminalsComeFirstSortedByName) {
    const TempDir dir;
    PseudoTerminal first;
    PseudoTerminal second;
    // The links are made in the order B, A so that the sorted result cannot be mere creation
    // order; the chained one reaches its terminal through another link.
    fs::create_symlink(second.slavePath(), dir.path() / "ttyKestoB");
    fs::create_symlink(first.slavePath(), dir.path() / "ttyKestoA");
    fs::create_symlink(dir.path() / "ttyKestoA", dir.path() / "ttyKestoChained");
    const std::vector<std::string> ports = ListSerialPorts({dir.path().string()});
    const std::vector<std::string> expected = {(dir.path() / "ttyKestoA").string(),
                                               (dir.path() / "ttyKestoB").string(),
                                               (dir.path() / "ttyKestoChained").string()};
    ASSERT_GE(ports.size(), expected.size());
    // Only the front is compared, since other ports may follow the links.
    EXPECT_EQ(std::vector<std::string>(ports.begin(), ports.begin() + expected.size()), expected);
}

TEST(PortList, OnlyTtyLinksToLivePseudoTerminalsAreVirtualPorts) {
    const TempDir dir;
    PseudoTerminal far;
    const fs::path live = dir.path() / "ttyKestoLive";
    fs::create_symlink(far.slavePath(), live);
    const fs::path plainFile = dir.path() / "ttyPlainFile";
    std::ofstream(plainFile) << "not a device";
    // Each entry fails for a reason of its own: a device that is no terminal, no target, a name
    // without the tty prefix, the multiplexer instead of a slave, and a directory.
    const std::pair<const char*, fs::path> links[] = {
        {"ttyToNull", "/dev/null"},     {"ttyDangling", dir.path() / "missing"},
        {"kestoPort", far.slavePath()}, {"ttyToPtmx", "/dev/pts/ptmx"},
        {"ttyToDir", dir.path()},
    };
    for (const auto& [name, target] : links)
        fs::create_symlink(target, dir.path() / name);

    const std::vector<std::string> ports = ListSerialPorts({dir.path().string()});
    EXPECT_TRUE(listed(ports, live));
    EXPECT_FALSE(listed(ports, plainFile));
    for (const auto& [name, target] : links)
        EXPECT_FALSE(listed(ports, dir.path() / name)) << name;
}

TEST(PortList, LinkOwnedByAnotherUserIsNotListed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    const TempDir dir;
    PseudoTerminal far;
    const fs::path link = dir.path() / "ttyKestoForeign";
    fs::create_symlink(far.slavePath(), link);
    // With the link shown to be listed first, the change of owner is the only reason left for its
    // absence.
    ASSERT_TRUE(listed(ListSerialPorts({dir.path().string()}), link));
    // lchown changes the link itself; chown would follow it and change the terminal.
    ASSERT_EQ(::lchown(link.c_str(), 54321, 54321), 0);
    EXPECT_FALSE(listed(ListSerialPorts({dir.path().string()}), link));
}

TEST(PortList, DefaultScanFindsALinkInTmp) {
    PseudoTerminal far;
    const fs::path link = "/tmp/ttyKestoSerialTest-" + std::to_string(::getpid());
    fs::create_symlink(far.slavePath(), link);
    const bool found = listed(ListSerialPorts(), link);
    fs::remove(link);
    EXPECT_TRUE(found);
}

TEST(PortList, ByIdLinkNamesTheSameDeviceWhateverNameItWasOpenedBy) {
    const TempDir byId;
    PseudoTerminal adapter;
    PseudoTerminal other;
    const fs::path stable = byId.path() / "usb-Maker_Adapter_A1B2-if00-port0";
    fs::create_symlink(other.slavePath(), byId.path() / "usb-Other_Adapter-if00-port0");
    fs::create_symlink(adapter.slavePath(), stable);
    // The bare device, the stable link and a link elsewhere lead to one terminal, so all three
    // give the same name, which comparing the names alone would miss.
    EXPECT_EQ(ByIdLink(adapter.slavePath(), byId.path().string()), stable.string());
    EXPECT_EQ(ByIdLink(stable.string(), byId.path().string()), stable.string());
    const TempDir links;
    fs::create_symlink(adapter.slavePath(), links.path() / "ttyKestoAdapter");
    EXPECT_EQ(ByIdLink((links.path() / "ttyKestoAdapter").string(), byId.path().string()),
              stable.string());
    // A device without a link, an absent device and an absent directory give an empty name, not an
    // error.
    PseudoTerminal unnamed;
    EXPECT_EQ(ByIdLink(unnamed.slavePath(), byId.path().string()), "");
    EXPECT_EQ(ByIdLink("/dev/ttyNOSUCHPORT", byId.path().string()), "");
    EXPECT_EQ(ByIdLink(adapter.slavePath(), (byId.path() / "missing").string()), "");
}

// Such a number is handed out when a terminal is created, so it may name something else next time;
// a link's name does not change.
TEST(PortList, OnlyABarePseudoTerminalNumberIsUnstable) {
    EXPECT_TRUE(IsBarePseudoTerminal("/dev/pts/3"));
    EXPECT_TRUE(IsBarePseudoTerminal("pts/3"));
    EXPECT_FALSE(IsBarePseudoTerminal("/tmp/ttyKESTO0"));
    EXPECT_FALSE(IsBarePseudoTerminal("/dev/ttyUSB0"));
    EXPECT_FALSE(IsBarePseudoTerminal("ttyS0"));
}
