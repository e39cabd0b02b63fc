/*
 * Checks the functions behind the data files directly, without dialog or disk: text-mode writing
 * and reading, parsing a backup, deciding whether bytes are a backup at all, and building default
 * file names. Most tests walk a table of inputs and expected results. The helpers build whole
 * backups of twenty settings and a flag line, so that a single line can be varied while the others
 * stay ordinary. The last backup test ties the length limit of a line to the time a command needs
 * on the serial line.
 */
#include "engine/BackupFile.h"
#include "engine/DefaultFileNames.h"
#include "engine/TextModeFile.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Twenty lines "v1".."v20", then `headerLine` as it stands.
std::string BackupWithHeaderLine(const std::string& headerLine) {
    // The flag line is added without a line end of its own, so a caller can leave it out, cut it
    // short or put further lines after it.
    std::string bytes;
    for (int line = 1; line <= 20; ++line)
        bytes += "v" + std::to_string(line) + "\r\n";
    return bytes + headerLine;
}

// A CR already in front of an LF is kept, so "\r\n" becomes "\r\r\n", while a CR alone passes
// unchanged. The text ends at its first NUL: "ab\0cd\n" gives "ab". That case needs the s suffix,
// as a plain literal would lose everything from the NUL on.
TEST(TextModeBytes, WritesEveryLineFeedAsCrLfUpToTheFirstNul) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"    1,210703,09:05:07,2.500E+09\r\n", "    1,210703,09:05:07,2.500E+09\r\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb", "a\rb"},
        {"\n\n", "\r\n\r\n"},
        {"ab\0cd\n"s, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextModeBytes(c.text), c.bytes) << c.text;
}

// Only the one CR directly before an LF belongs to the line end: "a\r\r\n" gives "a\r", and a CR
// at the very end of the file stays. A NUL hides the rest of its own line but not the next line.
// The result has exactly the three lines asked for, so a fourth is dropped.
TEST(TextModeLines, EndsLinesAtLfOrCrLfAndFillsMissingLinesEmpty) {
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"", "", ""}},
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"a\nb\nc\n", {"a", "b", "c"}},
        {"a\nb", {"a", "b", ""}},
        {"a\r\r\nb\n", {"a\r", "b", ""}},
        {"x\ry\n\n", {"x\ry", "", ""}},
        {"end\r", {"end\r", "", ""}},
        {"1\n2\n3\n4\n", {"1", "2", "3"}},
        {"ab\0cd\nnext\n"s, {"ab", "next", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextModeLines(c.bytes, 3), c.lines) << c.bytes;
}

// No fixed line buffer may show through: 100000 bytes come back as one line, and the next line
// still starts in the right place.
TEST(TextModeLines, ReadsALongLineWhole) {
    const std::string line(100000, 'x');
    EXPECT_EQ(TextModeLines(line + "\r\nnext", 2), (std::vector<std::string>{line, "next"}));
}

// Leading blanks and a sign are taken, and reading stops at the first other character, so "
// -7xyz" gives -7 and "- 5" gives 0. A number too large for an int is expected as INT_MAX, and a
// missing line as 0.
TEST(ParseBackupFile, ReadsTheHeaderLineLikeAtoi) {
    const struct {
        std::string line;
        int header;
    } cases[] = {
        {"1\r\n", 1},
        {"0\r\n", 0},
        {"ON\r\n", 0},
        {"\r\n", 0},
        {"", 0},
        {"  -7xyz\n", -7},
        {"+3", 3},
        {"12abc", 12},
        {"\t5\n", 5},
        {"- 5\n", 0},
        {"99999999999\n", INT_MAX},
        {"1\r\n0\r\nextra lines are ignored\r\n", 1},
    };
    for (const auto& c : cases) {
        const BackupSettings settings = ParseBackupFile(BackupWithHeaderLine(c.line));
        EXPECT_EQ(settings.header, c.header) << c.line;
        // The last setting must stay "v20" whatever the flag line holds, which shows that the two
        // lines are not mixed up.
        EXPECT_EQ(settings.texts[19], "v20") << c.line;
    }
}

// Each line of a backup in turn holding `line`, the other lines being ordinary values.
std::vector<std::string> BackupsWithLine(const std::string& line) {
    // Gives 21 files for one line, so each table entry below is tried in all twenty setting lines
    // and in the flag line.
    std::vector<std::string> files;
    for (int at = 1; at <= 21; ++at) {
        std::string bytes;
        for (int index = 1; index <= 21; ++index)
            bytes += (index == at ? line : "v" + std::to_string(index)) + "\r\n";
        files.push_back(bytes);
    }
    return files;
}

// 63 bytes: 21 Chinese characters of three bytes each.
std::string ChineseLine() {
    std::string line;
    for (int character = 0; character < 21; ++character)
        line += "\xe4\xb8\xad";
    return line;
}

// The UTF-8 cases include forms that look well built but are not allowed: "\xc0\xaf" spends two
// bytes on a slash, "\xed\xa0\x80" is a surrogate and "\xf4\x90\x80\x80" is one past U+10FFFF. The
// 65 bytes in 23 characters show that the limit counts bytes, not characters.
TEST(IsBackupFileText, RefusesControlBytesBrokenUtf8AndOverlongLinesOnAnyOfTheLines) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"NUL", "ON\0"s},
        {"escape", "\x1b[2J"},
        {"bell", "OFF\a"},
        {"backspace", "500\b"},
        {"form feed", "\f"},
        {"delete", "ON\x7f"},
        {"lone continuation byte", "\x80"},
        {"byte never in UTF-8", "\xff"},
        {"truncated sequence", "\xe4\xb8"},
        {"overlong slash", "\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"surrogate", "\xed\xa0\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"65 bytes", std::string(65, 'A')},
        {"65 bytes in 23 characters", ChineseLine() + "AB"},
        {"a megabyte", std::string(1 << 20, 'A')},
    };
    for (const auto& c : cases)
        for (const std::string& file : BackupsWithLine(c.line))
            EXPECT_FALSE(IsBackupFileText(file)) << c.name;
}

TEST(IsBackupFileText, AcceptsWhatABackupCanHold) {
    const std::string lines[] = {
        "",
        "CUR2MA",
        "continue",
        "10.00",
        std::string(64, '9'),
        ChineseLine(),
        "\tTAB",
        "CR\rinside",
        "a\r",
        "\xf0\x9f\x98\x80",
        "\xc2\x80",
        "\xef\xbf\xbf",
        "\xf4\x8f\xbf\xbf",
        "-3.40E+38",
        " blanks ",
    };
    for (const std::string& line : lines)
        for (const std::string& file : BackupsWithLine(line))
            EXPECT_TRUE(IsBackupFileText(file)) << line;
    // Short, empty and LF-only files, and anything after the 21st line.
    for (const std::string& file :
         {""s, "500\n"s, "500\r\nAUTO"s,
          BackupWithHeaderLine("1\r\n") + "\x01\xff" + std::string(200, 'x')})
        EXPECT_TRUE(IsBackupFileText(file)) << file;
}

// A restore command goes out whole before the next tick even at the slowest rate offered.
TEST(IsBackupFileText, TheLongestRestoreCommandTakesLessThanATickOnTheLine) {
    constexpr double kTickMs = 100;
    constexpr double kSlowestRate = 9600; // bit/s
    constexpr double kBitsPerByte = 10;   // start, 8 data, stop
    // With a limit of 64 this is 9 + 64 + 2 = 75 bytes, which take about 78 ms at 9600 bit/s.
    const std::string longest = ":TSIGNAL " + std::string(kBackupLineMost, 'X') + "\r\n";
    // Here a suffix follows the text, so the command is longer although its name is shorter: 7 +
    // 64 + 4 + 2 = 77 bytes, or about 80 ms.
    const std::string limit = ":UPPER " + std::string(kBackupLineMost, '9') + "E+06\r\n";
    for (const std::string& command : {longest, limit})
        EXPECT_LT(static_cast<double>(command.size()) * kBitsPerByte * 1000 / kSlowestRate, kTickMs)
            << command;
    // RESTORE... reads no more than a file of the longest lines, and one byte to know.
    std::string widest;
    for (int line = 0; line < 21; ++line)
        widest += std::string(kBackupLineMost, 'W') + "\r\n";
    // With 64-byte lines this is 21 * 66 + 1 = 1387. The extra byte tells a file that is too long
    // from one that just fits.
    EXPECT_EQ(widest.size() + 1, kBackupReadMost);
}

// The year counts from 2000 with at least two digits, so 2000 gives 00 and 2107 gives 107. Each
// text part is cut to 64 bytes, which keeps the longest name here at 213. The Ω takes two bytes
// and would end at byte 65, so it is dropped whole and 63 letters remain.
TEST(DefaultFileNames, JoinTheSettingsTheInstrumentAndTheTimeOfSaving) {
    const struct {
        std::string speed, voltage, deviceId;
        LocalTime time;
        std::string record, backup;
    } cases[] = {
        {"SLOW",
         "500",
         "M1_S2",
         {2021, 7, 3, 9, 5, 7},
         "SLOW_500_M1_S2_210703_090507.txt",
         "M1_S2_210703_090507.dat"},
        {"SLOW",
         "500",
         "",
         {2021, 7, 3, 9, 5, 7},
         "SLOW_500__210703_090507.txt",
         "_210703_090507.dat"},
        {"", "", "", {2000, 1, 2, 3, 4, 5}, "___000102_030405.txt", "_000102_030405.dat"},
        {"FAST",
         "1000",
         "K_9",
         {2099, 12, 31, 23, 59, 59},
         "FAST_1000_K_9_991231_235959.txt",
         "K_9_991231_235959.dat"},
        // Parts as long as a reply keeps are cut, so that the name is one a file may have.
        {std::string(95, '6'),
         std::string(95, '4'),
         std::string(90, 'E'),
         {2107, 12, 31, 23, 59, 59},
         std::string(64, '6') + "_" + std::string(64, '4') + "_" + std::string(64, 'E') +
             "_1071231_235959.txt",
         std::string(64, 'E') + "_1071231_235959.dat"},
        // A cut never splits a character.
        {std::string(63, 'S') + "Ω",
         "500",
         "M1_S2",
         {2021, 7, 3, 9, 5, 7},
         std::string(63, 'S') + "_500_M1_S2_210703_090507.txt",
         "M1_S2_210703_090507.dat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordFileName(c.speed, c.voltage, c.deviceId, c.time), c.record);
        EXPECT_EQ(BackupFileName(c.deviceId, c.time), c.backup);
    }
}

} // namespace
