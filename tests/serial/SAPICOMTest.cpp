/*
 * Exercises the serial port class against pseudo-terminals, where the test holds the far end and
 * can inspect what was written and how the line was set, and once against a line in memory. Bytes
 * may take a moment to cross a pseudo-terminal, so tests that expect input wait for it through
 * readFrom, and a bare Read is used there when nothing should come. A round trip shows that an
 * open port works in both directions.
 */
#include "serial/SAPICOM.h"
#include "support/MemoryLine.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <thread>

namespace {

constexpr std::uint32_t kRate = 9600;
constexpr std::size_t kTickBytes = 200; // the most the controller reads at a time
constexpr auto kReadLimit = std::chrono::seconds(5);

bool openPort(SAPICOM& port, const std::string& name, std::uint32_t rate = kRate,
              bool sync = false) {
    return port.Open(name, rate, 8, 0, 0, sync);
}

// Reads in tick-sized pieces until count bytes came or a bounded wait ran out.
std::string readFrom(SAPICOM& port, std::size_t count) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
        char chunk[kTickBytes];
        // Asks for no more than is still missing, so that surplus input is left to the port and a
        // later check can look for it.
        const int got =
            port.Read(chunk, static_cast<int>(std::min(sizeof chunk, count - received.size())));
        if (got > 0)
            received.append(chunk, static_cast<std::size_t>(got));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return received;
}

// The ASSERT leaves only this helper; the calling test goes on after a failed write.
void expectRoundTrip(SAPICOM& port, PseudoTerminal& far, const std::string& bytes) {
    ASSERT_TRUE(port.Write(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(far.receive(bytes.size()), bytes);
    far.send(bytes);
    EXPECT_EQ(readFrom(port, bytes.size()), bytes);
}

// The slave's name relative to /dev, e.g. "pts/3".
std::string nameUnderDev(const PseudoTerminal& far) {
    return far.slavePath().substr(std::string("/dev/").size());
}

speed_t outputSpeed(const PseudoTerminal& far) {
    const termios settings = far.lineSettings();
    return ::cfgetospeed(&settings);
}

} // namespace

TEST(SAPICOM, EveryByteValuePassesUnchangedBothWays) {
    std::string bytes = "*IDN?\r\n";
    // The values include CR, LF, zero, the flow control characters and those a terminal takes for
    // signals, which a line not in raw mode would change or swallow. With 7 bytes before and 2
    // after, the 265 bytes also need more than one 200-byte read.
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    bytes += "\r\n";
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    expectRoundTrip(port, far, bytes);
}

TEST(SAPICOM, SecondOpenKeepsTheFirstPortAndRate) {
    PseudoTerminal first;
    PseudoTerminal second;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, first.slavePath(), 9600));
    // Opening an open port reports success but changes nothing, so a caller must close it first to
    // switch port or rate.
    EXPECT_TRUE(openPort(port, second.slavePath(), 38400));
    EXPECT_EQ(outputSpeed(first), B9600);
    expectRoundTrip(port, first, "*IDN?\r\n");
    EXPECT_FALSE(second.hasInput());
    SAPICOM other;
    EXPECT_TRUE(openPort(other, second.slavePath())) << "the second port was taken";
}

TEST(SAPICOM, NameThatIsNoSerialDeviceFailsAndLeavesThePortClosed) {
    const TempDir dir;
    const auto plainFile = dir.path() / "ttyPlainFile";
    std::ofstream(plainFile) << "not a device";
    // The last name holds a zero byte within its 7 characters; passed on as a C string it would be
    // cut to "pts/0" and might open a real terminal.
    const std::string names[] = {
        "",
        (dir.path() / "absent").string(),
        "kesto-no-such-port",
        plainFile.string(),
        dir.path().string(),
        std::string("pts/0\0x", 7),
    };
    PseudoTerminal far;
    for (const std::string& name : names) {
        SCOPED_TRACE("name: " + name);
        SAPICOM port;
        EXPECT_FALSE(openPort(port, name));
        EXPECT_FALSE(port.IsOpen());
        ASSERT_TRUE(openPort(port, far.slavePath())) << "a later open of a real port must work";
        expectRoundTrip(port, far, "OK\r\n");
    }
}

TEST(SAPICOM, NameWithoutPathIsTakenUnderDev) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, nameUnderDev(far)));
    expectRoundTrip(port, far, "*IDN?\r\n");
}

// A port is held by device, not by name: the full path, the name under /dev and a link all meet
// the same refusal.
TEST(SAPICOM, SecondObjectIsRefusedThePortUnderAnyOfItsNames) {
    PseudoTerminal far;
    const TempDir dir;
    const auto link = dir.path() / "ttyKestoLink";
    std::filesystem::create_symlink(far.slavePath(), link);
    const std::string names[] = {far.slavePath(), nameUnderDev(far), link.string()};
    for (const std::string& name : names) {
        SCOPED_TRACE("name: " + name);
        SAPICOM holder;
        ASSERT_TRUE(openPort(holder, far.slavePath()));
        SAPICOM intruder;
        EXPECT_FALSE(openPort(intruder, name));
        EXPECT_FALSE(intruder.IsOpen());
        holder.Close();
        EXPECT_TRUE(openPort(intruder, name)) << "free once the holder closed it";
    }
}

TEST(SAPICOM, ClosedPortReadsAndWritesNothing) {
    PseudoTerminal far;
    SAPICOM neverOpened;
    SAPICOM closed;
    ASSERT_TRUE(openPort(closed, far.slavePath()));
    closed.Close();
    closed.Close();
    // Gives the closed port something it could read, so that the zero below is not just an idle
    // line.
    far.send("late");
    for (SAPICOM* port : {&neverOpened, &closed}) {
        char buffer[kTickBytes];
        EXPECT_FALSE(port->IsOpen());
        EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
        EXPECT_FALSE(port->Write("*IDN?\r\n", 7));
        // An empty write fails too, though on an open port it succeeds.
        EXPECT_FALSE(port->Write("", 0));
        port->Purge();
    }
    EXPECT_FALSE(far.hasInput());
}

TEST(SAPICOM, FarEndHangUpReadsNothingAndWriteFails) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    // From here Read gives 0 just as on a quiet line, so the failed write is what shows the loss.
    far.closeMaster();
    char buffer[kTickBytes];
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(port.Write("*IDN?\r\n", 7));
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(SAPICOM, ClosedPortOpensAnotherPort) {
    PseudoTerminal first;
    PseudoTerminal second;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, first.slavePath()));
    port.Close();
    ASSERT_TRUE(openPort(port, second.slavePath()));
    expectRoundTrip(port, second, "*IDN?\r\n");
}

TEST(SAPICOM, NothingArrivedReadsZeroAndEmptyWriteSucceeds) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    char buffer[kTickBytes];
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(port.Write("", 0));
    EXPECT_FALSE(far.hasInput());
}

TEST(SAPICOM, RateIsSetOrTheFoundOneStays) {
    struct Case {
        std::uint32_t rate;
        speed_t expected;
    };
    // 0 and the largest 32-bit number are no usable rates: opening still succeeds, and the 19200
    // set below stays.
    const Case cases[] = {
        {38400, B38400},
        {0, B19200},
        {std::numeric_limits<std::uint32_t>::max(), B19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        PseudoTerminal far;
        // 19200 is neither a rate asked for here nor the usual 9600, so it shows whether Open
        // touched the rate.
        termios found = far.lineSettings();
        ::cfsetspeed(&found, B19200);
        far.setLineSettings(found);
        SAPICOM port;
        ASSERT_TRUE(openPort(port, far.slavePath(), c.rate));
        EXPECT_EQ(outputSpeed(far), c.expected);
        expectRoundTrip(port, far, "*IDN?\r\n");
    }
}

TEST(SAPICOM, FlowControlIsLeftAsFound) {
    struct Case {
        const char* name;
        tcflag_t controlFlags;
        tcflag_t inputFlags;
    };
    const Case cases[] = {
        {"none", 0, 0},
        {"hardware", CRTSCTS, 0},
        {"software", 0, IXON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal far;
        termios found = far.lineSettings();
        found.c_cflag |= c.controlFlags;
        found.c_iflag |= c.inputFlags;
        far.setLineSettings(found);
        SAPICOM port;
        ASSERT_TRUE(openPort(port, far.slavePath()));
        const termios now = far.lineSettings();
        EXPECT_EQ(now.c_cflag & CRTSCTS, c.controlFlags);
        EXPECT_EQ(now.c_iflag & IXON, c.inputFlags);
    }
}

TEST(SAPICOM, InputBeyondTheReadCountStaysQueuedUnlessSynchronous) {
    struct Case {
        bool sync;
        std::string next;
    };
    // Of ten digits four are read. An overlapped port keeps the other six, so with the Z seven
    // characters follow; a synchronous one drops them, and the Z comes alone.
    const Case cases[] = {{false, "456789Z"}, {true, "Z"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sync ? "synchronous" : "overlapped");
        PseudoTerminal far;
        SAPICOM port;
        ASSERT_TRUE(openPort(port, far.slavePath(), kRate, c.sync));
        far.send("0123456789");
        EXPECT_EQ(readFrom(port, 4), "0123");
        // Sent only after the first read, or a synchronous port could drop it with the rest.
        far.send("Z");
        EXPECT_EQ(readFrom(port, c.next.size()), c.next);
    }
}

TEST(SAPICOM, PurgeDiscardsReceivedInput) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    far.send("abc");
    // Taking the first byte proves that the text has arrived; a purge before that could find
    // nothing, and an a would turn up instead of the Z.
    EXPECT_EQ(readFrom(port, 1), "a");
    port.Purge();
    far.send("Z");
    EXPECT_EQ(readFrom(port, 1), "Z");
}

TEST(SAPICOM, DestroyingAnOpenPortClosesIt) {
    PseudoTerminal far;
    {
        SAPICOM port;
        ASSERT_TRUE(openPort(port, far.slavePath()));
    }
    // Since a held port is refused to others, this open succeeds only if the destructor let go of
    // it.
    SAPICOM next;
    ASSERT_TRUE(openPort(next, far.slavePath()));
    expectRoundTrip(next, far, "*IDN?\r\n");
}

// A last command written right before closing, as a stop is on the way out, reaches the far end
// even when it has not read it yet: closing discards the port's input, not what it wrote.
TEST(SAPICOM, CommandWrittenJustBeforeClosingStillReachesTheFarEnd) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    // Unread input gives Close something to discard, so the test can tell that apart from
    // discarding output.
    far.send("stale reply\r\n");
    const std::string stop = ":STOP\r\n";
    ASSERT_TRUE(port.Write(stop.data(), static_cast<int>(stop.size())));
    EXPECT_TRUE(port.Drain(500));
    port.Close();
    EXPECT_EQ(far.receive(stop.size()), stop);
}

// Input the reader has not taken waits in a queue of bounded size, like a driver's: what
// arrives while it is full is dropped, and what comes after the overflow is read normally.
TEST(SAPICOM, ReceiveQueueIsBoundedAndDropsWhatOverflows) {
    PseudoTerminal far;
    SAPICOM port;
    ASSERT_TRUE(openPort(port, far.slavePath()));
    // Must suit the queue: above 3998 bytes it takes some of the third burst, and below 5998 it
    // has to drop some. Outside that range the arithmetic below no longer holds, so a change of
    // kReceiveQueueBytes may need a new burst size.
    constexpr std::size_t kBurst = 2000;
    std::string taken;
    for (const char fill : {'a', 'b', 'c'}) {
        far.deliver(std::string(kBurst, fill));
        taken += readFrom(port, 1);
    }
    EXPECT_EQ(taken, "aaa");
    // Fits because the read after the third burst freed one place.
    far.deliver("Z");
    // The queue held 2 × 2000 - 2 bytes when the last burst came: it took what filled it, and
    // the rest of that burst was dropped.
    const std::size_t lastTaken = SAPICOM::kReceiveQueueBytes - (2 * kBurst - 2);
    // 1997 a, 2000 b, the accepted c and the Z add up to exactly the queue's size, so it is full
    // once more.
    const std::string expected =
        std::string(kBurst - 3, 'a') + std::string(kBurst, 'b') + std::string(lastTaken, 'c') + "Z";
    EXPECT_EQ(readFrom(port, expected.size()), expected);
    char more[kTickBytes];
    EXPECT_EQ(port.Read(more, sizeof more), 0);
}

TEST(SAPICOM, PortGivenAnInMemoryLineReadsAndWritesIt) {
    auto owned = std::make_unique<MemoryLine>();
    // Kept to reach the far side after the port has taken ownership; it is valid only as long as
    // the port holds the line.
    MemoryLine& line = *owned;
    SAPICOM port(std::move(owned));
    char buffer[8];
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(port.Write("x", 1));
    // Any name opens the line: it is the only one the port has.
    ASSERT_TRUE(openPort(port, "no such port"));
    EXPECT_TRUE(port.IsOpen());

    line.deliver("0123456789");
    // Delivery in memory needs no waiting, so a single Read is enough here and its count can be
    // checked exactly.
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_TRUE(port.Write(":STATE?\r\n", 9));
    EXPECT_EQ(line.takeWritten(), ":STATE?\r\n");
    // Drops the six digits still waiting, so the next byte read is the Z.
    port.Purge();
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    line.deliver("Z");
    ASSERT_EQ(port.Read(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'Z');

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    // The line has input again, but a closed port does not pass it on.
    line.deliver("after");
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
}
