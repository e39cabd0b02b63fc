/*
 * Writes log entries as a stamp, a tab and the text made printable. The public calls differ just
 * in the stamp they choose, wall-clock time or the stepped clock's seconds, and meet in one
 * private call that writes and flushes. Open() has to succeed before an entry can reach the file.
 */
#include "sim/StampedLog.h"

#include "sim/LogText.h"

#include <cstdio>
#include <ctime>

namespace sim {

namespace {

std::string TimeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The part of a second that time_t drops: 12345 ms since the epoch leaves 345.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(length), text,
                  static_cast<int>(millis));
    return withMillis;
}

} // namespace

bool StampedLog::Open(const std::string& path) {
    m_file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return m_file.is_open();
}

void StampedLog::Write(std::string_view text, std::optional<Millis> steppedClock) {
    if (!steppedClock) {
        WriteAt(text, std::chrono::system_clock::now());
        return;
    }
    // Padded to twelve places so that the tabs line up: 1500 ms gives seven spaces and 1.500.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%12.3f",
                  static_cast<double>(steppedClock->count()) / 1000.0);
    WriteStamped(seconds, text);
}

void StampedLog::WriteAt(std::string_view text, std::chrono::system_clock::time_point when) {
    WriteStamped(TimeStamp(when), text);
}

void StampedLog::WriteStamped(const std::string& stamp, std::string_view text) {
    m_file << stamp << '\t' << PrintableLine(text) << '\n' << std::flush;
}

} // namespace sim
