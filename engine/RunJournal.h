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
class RunJournal {
public:
    // Makes `folder` if needed and a new file in it named by the run's local start time and the
    // instrument, e.g. 20210703-090507_ST5520_000123.csv, then writes the header row.
    bool Begin(const std::string& folder, std::int64_t startWallMs, const std::string& instrument,
               std::string_view header);
    // False when the row could not be written whole; the journal then takes no more rows.
    // Begin() and Append() leave errno as the failed call set it.
    bool Append(std::string_view row);
    void End();
    // Opens the file of the run that End() closed again, to append to it; false when it is gone
    // or cannot be written.
    bool Resume();

    bool IsOpen() const { return m_file.has_value(); }
    const std::string& Path() const { return m_path; }

    // The file name for a run, without a folder: instrument fields with anything but letters,
    // digits, '.', '-' and '_' replaced, so that no reply can steer where the file goes.
    static std::string FileName(std::int64_t startWallMs, const std::string& instrument,
                                int attempt);

private:
    std::optional<FileDescriptor> m_file;
    std::string m_path;
    std::chrono::steady_clock::time_point m_lastSync;
};
