/*
 * Pins down how a raw byte stream is cut into lines: Feed takes whatever one read delivered and
 * returns the lines it completed. What the assembler remembers between calls matters most, so
 * several tests feed a single one in pieces, while the table test takes a new one for each row.
 */
#include "sim/LineAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

using Lines = std::vector<std::string>;

TEST(LineAssembler, EachEndingClosesOneLine) {
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {":STATE?\r\n", {":STATE?"}},   {":STATE?\r", {":STATE?"}},
        {":STATE?\n", {":STATE?"}},     {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},         {"\n\r", {"", ""}},
        {":A\r\n:B\r\n", {":A", ":B"}}, {":VOLT?", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        LineAssembler assembler;
        EXPECT_EQ(assembler.Feed(c.bytes), c.lines);
    }
}

TEST(LineAssembler, LineSpreadOverFeedsIsJoined) {
    LineAssembler assembler;
    EXPECT_EQ(assembler.Feed(":VOL"), Lines{});
    EXPECT_EQ(assembler.Feed("T?\r"), Lines{":VOLT?"});
    // The LF of that CR LF arrives in the next read and must not make an empty line.
    EXPECT_EQ(assembler.Feed("\n*IDN?\r\n"), Lines{"*IDN?"});
}

TEST(LineAssembler, OverlongLineIsDroppedWholeAndTheNextOneKept) {
    LineAssembler assembler;
    // One byte over the limit, so the whole line is given up and its ending yields nothing, not
    // even an empty line.
    const std::string noise(LineAssembler::kMaxLine + 1, 'X');
    EXPECT_EQ(assembler.Feed(noise), Lines{});
    EXPECT_EQ(assembler.Feed(std::string(100000, '\x80')), Lines{});
    EXPECT_EQ(assembler.Feed("\r\n*IDN?\r\n"), Lines{"*IDN?"});
}

TEST(LineAssembler, LineOfExactlyTheLimitIsKept) {
    LineAssembler assembler;
    const std::string longest(LineAssembler::kMaxLine, 'A');
    EXPECT_EQ(assembler.Feed(longest + "\r\n"), Lines{longest});
}

TEST(LineAssembler, BinaryBytesStayInTheLine) {
    LineAssembler assembler;
    // The length is given because the leading zero byte would otherwise end the literal.
    const std::string binary("\x00\xff\x1b", 3);
    EXPECT_EQ(assembler.Feed(binary + "\n"), Lines{binary});
}

} // namespace
} // namespace sim
