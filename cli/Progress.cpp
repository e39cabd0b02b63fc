/*
 * Keeps one status line at the foot of a terminal and rewrites it in place, with other messages
 * slipped in above it. Show stores the text and its width in columns; Line uses both to blank the
 * old text, print its message and draw the status line again. End forgets them, so that a later
 * message goes out alone.
 */
#include "cli/Progress.h"

#include "cli/TextColumns.h"
#include "engine/Format.h"
#include "engine/OhmsText.h"
#include "engine/RunCsv.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

std::string LastReading(const RunRecord* last) {
    if (!last)
        return "—";
    if (last->ohms)
        return OhmsText(*last->ohms);
    // A gap: the text as it came (OVER and the like), or why there is none.
    return last->text.empty() ? GapFlag(last->gap) : last->text;
}

} // namespace

ProgressLine::ProgressLine() : ProgressLine(stderr, ::isatty(STDERR_FILENO) == 1) {}

std::string ProgressText(double elapsedSeconds, const RunRecord* last, int records) {
    // Infinite, not-a-number and negative times count as 0, as converting them could be undefined
    // or print a minus sign. Fractions are cut: 3725.9 gives 3725, shown as 1:02:05.
    const long long seconds = std::isfinite(elapsedSeconds) && elapsedSeconds > 0
                                  ? static_cast<long long>(elapsedSeconds)
                                  : 0;
    return Format("elapsed %lld:%02lld:%02lld  last %s  records %d", seconds / 3600,
                  seconds / 60 % 60, seconds % 60, LastReading(last).c_str(), records);
}

void ProgressLine::Show(double elapsedSeconds, const RunRecord* last, int records) {
    if (!m_terminal)
        return;
    m_line = ProgressText(elapsedSeconds, last, records);
    const std::size_t columns = Columns(m_line);
    // Blanks over what a longer line before left standing.
    Put("\r" + m_line + std::string(m_shownColumns - std::min(m_shownColumns, columns), ' '));
    // The text's own width, without the blanks: when 46 columns follow 50, four blanks go out and
    // 46 is kept.
    m_shownColumns = columns;
}

void ProgressLine::Warn(std::string_view message) {
    Line("kesto-cli: warning: " + std::string(message));
}

void ProgressLine::Note(std::string_view message) {
    if (m_terminal)
        Line(message);
}

void ProgressLine::Line(std::string_view message) {
    std::string text;
    if (!m_line.empty()) { // blanks over the progress line, then back to its start
        text += '\r';
        text.append(m_shownColumns, ' ');
        text += '\r';
    }
    text += message;
    text += "\n";
    if (!m_line.empty())
        text += m_line;
    Put(text);
}

void ProgressLine::End() {
    // A second call, such as the destructor's after an explicit End, writes nothing.
    if (m_line.empty())
        return;
    Put("\n");
    m_line.clear();
    m_shownColumns = 0;
}

void ProgressLine::Put(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}
