#pragma once
#include "serial/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The journal of one run: a CSV file (see RunCsv.h) to which every result row is appended the
// moment it is taken, with one write each, so that whatever happens to the program afterwards
// (a crash, kill -9) the rows already taken are in the file. A row cut short by the machine
// itself going down lacks its final LF. Rows also reach the disk every few seconds and at the
// end of the run.
//
// Its first line is the run's key ("run-key,<32 hex digits>", random), the identity the run is
// stored under wherever the file is copied or renamed; the header row follows. The run is owned
// (see JournalLock.h) from Begin() until Release(): across End() and Resume(), so that no other
// program imports a run whose program is still there to store it.
class RunJournal {
public:
    // Makes `folder` if needed and a new file in it named by the run's local start time and the
    // instrument, e.g. 20210703-090507_ST5520_000123.csv, then writes the key line and the
    // header row. A new key is made even when the file cannot be.
    bool Begin(const std::string& folder, std::int64_t startWallMs, const std::string& instrument,
               std::string_view header);
    // False when the row could not be written whole; the journal then takes no more rows.
    // Begin() and Append() leave errno as the failed call set it.
    bool Append(std::string_view row);
    void End();
    // Opens the file of the run that End() closed again, to append to it; false when it is gone
    // or cannot be written. A row cut short at the end of the file is ended first, so that the
    // rows after it stay whole.
    bool Resume();
    // The run is over for this program: another may now import its journal.
    void Release();
    // Whether the open file has been removed from its folder (the folder deleted, say), so that
    // what is written to it is kept nowhere.
    bool Removed() const;
    // Writes the journal anew at its path, in a new file (its folder made again if need be):
    // the key line, then `content` (the header and every row), in one write; owned again.
    // False when it cannot be, with errno as the failed call set it.
    bool WriteAnew(std::string_view content);

    bool IsOpen() const { return m_file.has_value(); }
    bool Owned() const { return m_owner.has_value(); }
    const std::string& Path() const { return m_path; }
    const std::string& Key() const { return m_key; }

    static constexpr std::string_view kKeyLinePrefix = "run-key,";
    // "run-key,<key>\n"
    static std::string KeyLine(std::string_view key);
    // 128 random bits as 32 lowercase hex digits.
    static std::string NewKey();

    // The file name for a run, without a folder: instrument fields with anything but letters,
    // digits, '.', '-' and '_' replaced, so that no reply can steer where the file goes.
    static std::string FileName(std::int64_t startWallMs, const std::string& instrument,
                                int attempt);

private:
    void TakeOwnership();

    std::optional<FileDescriptor> m_file;
    std::optional<FileDescriptor> m_owner; // holds the writer's lock
    std::string m_path;
    std::string m_key;
    std::chrono::steady_clock::time_point m_lastSync;
};
