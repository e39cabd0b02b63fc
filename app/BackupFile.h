#pragma once
#include <array>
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

// The file's bytes: each text as it stands, then the flag, every line ended by CR LF.
std::string BackupFileBytes(const BackupSettings& settings);

// Reads the first lines of a backup file, ended by LF or CR LF. Missing lines give empty texts and
// a flag of 0; the flag's line is read like atoi (a text that does not start with a number is 0).
BackupSettings ParseBackupFile(std::string_view bytes);
