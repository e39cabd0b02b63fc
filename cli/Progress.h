#pragma once
#include "engine/RunData.h"

#include <cstdio>
#include <string>
#include <string_view>

// How a run is getting on, for the operator at a terminal: one line on standard error, written
// anew with a carriage return: elapsed time, the last reading, the number of records. When
// standard error is no terminal (a log file, a pipe) only warnings are written there.
class ProgressLine {
public:
    // On standard error, shown when it is a terminal.
    ProgressLine();
    ProgressLine(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `last` is the latest record, nullptr before the first.
    void Show(double elapsedSeconds, const RunRecord* last, int records);
    // A warning on a line of its own; the progress line comes back under it.
    void Warn(std::string_view message);
    // News of the work on a line of its own, only on a terminal (as the progress line).
    void Note(std::string_view message);
    // Leaves the shown line as it stands and moves below it.
    void End();

private:
    void Put(const std::string& text);
    void Line(std::string_view text);

    std::FILE* m_out;
    bool m_terminal;
    std::string m_line;             // what the progress line shows now; empty when none
    std::size_t m_shownColumns = 0; // its width, which the next line must cover
};

// The progress line's text: "elapsed 0:01:05  last 1.20 GΩ  records 65".
std::string ProgressText(double elapsedSeconds, const RunRecord* last, int records);
