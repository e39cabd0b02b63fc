#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The settings backup file: twenty setting texts, one per line in a fixed order, then the Header
// flag as a decimal integer; the meaning of a line is its position.
struct BackupSettings {
    static constexpr std::size_t kTextCount = 20;
    std::array<std::string, kTextCount> texts;
    int header = 0;
};

constexpr std::size_t kBackupLineCount = BackupSettings::kTextCount + 1;

// The longest line of a backup file, its line end not counted. Every value the program itself
// keeps is shorter: numbers it formats take at most 43 bytes ("%.2f" of the largest float, with
// its sign), item words at most 8, a reply's value after its header at most 47. And the longest
// restore command built from such a line (":UPPER ", 64 bytes, "E+06", CR LF: 77 bytes) takes
// 80 ms on a 9600 bit/s line, so that no write of the restore chain holds the window for a tick.
constexpr std::size_t kBackupLineMost = 64;

// What RESTORE... reads of a file at most: 21 of the longest lines with CR LF, and one byte
// more, which only a line that is too long can reach.
constexpr std::size_t kBackupReadMost = kBackupLineCount * (kBackupLineMost + 2) + 1;

// The file's bytes: each text as it stands, then the flag, every line ended by CR LF.
std::string BackupFileBytes(const BackupSettings& settings);

// Whether the leading bytes of a file can be a backup: its first 21 lines (the rest is never
// read) are UTF-8 text without control bytes other than CR, LF and TAB, none longer than
// kBackupLineMost. A file that is not a backup (binary data, one huge line) would otherwise send
// its bytes to the instrument as settings.
bool IsBackupFileText(std::string_view bytes);

// Reads the first lines of a backup file, ended by LF or CR LF. Missing lines give empty texts and
// a flag of 0; the flag's line is read like atoi (a text that does not start with a number is 0).
BackupSettings ParseBackupFile(std::string_view bytes);

// A backup file as RESTORE... takes it: its leading lines read and checked as above; nothing when
// the file cannot be read or is no backup, which refuses the restore before anything is sent.
std::optional<BackupSettings> ReadBackupFile(const std::string& path);
