/*
 * Stamps each line, escapes it and writes it as one entry. Write takes the stamp from the stepped
 * clock when given one, and otherwise from the system clock in local time.
 */
#include "sim/ReceiveLog.h"

#include "sim/LogText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace sim {

namespace {

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // strftime has no milliseconds, so they are taken from the same `now` and joined on below.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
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

bool ReceiveLog::Open(const std::string& path) {
    // An existing log is emptied, not continued.
    m_file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return m_file.is_open();
}

void ReceiveLog::Write(std::string_view line, std::optional<Millis> steppedClock) {
    std::string stamp;
    if (steppedClock) {
        char seconds[32];
        // Padded to 12 characters to keep the entries aligned: 1500 ms gives 1.500 after seven
        // blanks.
        std::snprintf(seconds, sizeof seconds, "%12.3f",
                      static_cast<double>(steppedClock->count()) / 1000.0);
        stamp = seconds;
    } else {
        stamp = TimeStamp();
    }
    m_file << stamp << '\t' << PrintableLine(line) << '\n' << std::flush;
}

} // namespace sim
