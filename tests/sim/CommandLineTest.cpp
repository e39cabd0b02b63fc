/*
 * Checks how one line, already without its line end, is split into prefix, keyword, query mark and
 * argument, or refused as no command.
 */
#include "sim/CommandLine.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

// Keyword and argument both come back in upper case, outer blanks are dropped, and a tab separates
// as well as a space.
TEST(CommandLine, TakesCommandsApart) {
    const struct {
        const char* line;
        char prefix;
        const char* keyword;
        bool query;
        const char* argument;
    } cases[] = {
        {":VOLTAGE 500", ':', "VOLTAGE", false, "500"},
        {":STAT?", ':', "STAT", true, ""},
        {"*IDN?", '*', "IDN", true, ""},
        {":START", ':', "START", false, ""},
        {":upper 10.000e+06", ':', "UPPER", false, "10.000E+06"},
        {"  :HEADER   ON  ", ':', "HEADER", false, "ON"},
        {":RANGE\tCUR2MA", ':', "RANGE", false, "CUR2MA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<CommandLine> command = ParseCommandLine(c.line);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(command);
        EXPECT_EQ(command->prefix, c.prefix);
        EXPECT_EQ(command->keyword, c.keyword);
        EXPECT_EQ(command->query, c.query);
        EXPECT_EQ(command->argument, c.argument);
    }
}

TEST(CommandLine, RefusesWhatIsNoCommand) {
    // The explicit length of 7 keeps the NUL and the question mark behind it; as a plain C string
    // the text would end at :VOLT.
    const std::string refused[] = {
        "",           "   ",     "VOLT?",  ":",       ":?",
        "*",          ": VOLT?", ":VO1T?", ":VOLT??", std::string(":VOLT\x00?", 7),
        ":VOLT \xff", "\x1b[A",
    };
    for (const std::string& line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseCommandLine(line));
    }
}

} // namespace
} // namespace sim
