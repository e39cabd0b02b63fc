/*
 * Queues outgoing lines with the moment each is due and hands over the bytes whose time has come.
 * Send adds the line ending first, then stray bytes, and splits last, so both halves are cut from
 * the finished bytes. The queue stays in order of due time, which lets TakeDue and NextDue look
 * only at its front.
 */
#include "sim/WireOutput.h"

#include <algorithm>

namespace sim {

namespace {
constexpr char kGarbage[] =
    "\x00\x01\x07\x08\x0b\x0c\x1b\x7f\x80\x9b\xa5\xc3\xfe\xff!\"#$%&'()/<=>?@[\\]^_`{|}~";
constexpr int kMostGarbagePerLine = 3;
} // namespace

WireOutput::WireOutput(const Faults& faults) : m_faults(faults) {}

std::string_view WireOutput::GarbageBytes() {
    // The length comes from the array, less its terminator, because the table holds a zero byte at
    // which a string length would stop.
    return {kGarbage, sizeof kGarbage - 1};
}

void WireOutput::Send(std::string_view line, Millis due) {
    if (m_faults.silent)
        return;
    std::string bytes(line);
    bytes += m_faults.noLineFeed ? "\r" : "\r\n";
    if (m_faults.garbage)
        MixInGarbage(bytes);
    if (!m_faults.split) {
        Queue(std::move(bytes), due);
        return;
    }
    const std::size_t half = bytes.size() / 2;
    Queue(bytes.substr(0, half), due);
    Queue(bytes.substr(half), due + kSplitPause);
}

// Every other line on average gets one to three stray bytes, anywhere before its last byte, so
// the line still ends as it should.
void WireOutput::MixInGarbage(std::string& bytes) {
    if (std::uniform_int_distribution<int>(0, 1)(m_random) == 0)
        return;
    const std::string_view garbage = GarbageBytes();
    const int count = std::uniform_int_distribution<int>(1, kMostGarbagePerLine)(m_random);
    for (int n = 0; n < count; ++n) {
        // The ending that Send has added keeps this range from being empty. It is taken anew each
        // time, as every insertion makes the line longer.
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(m_random);
        const std::size_t pick =
            std::uniform_int_distribution<std::size_t>(0, garbage.size() - 1)(m_random);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), garbage[pick]);
    }
}

void WireOutput::Queue(std::string bytes, Millis due) {
    // A later line must not overtake an earlier one: when a split line's second half is due at
    // 1150 ms, a line due at 1010 ms is moved to 1150.
    if (!m_queue.empty())
        due = std::max(due, m_queue.back().due);
    m_queue.push_back({due, std::move(bytes)});
}

std::string WireOutput::TakeDue(Millis now) {
    std::string bytes;
    while (!m_queue.empty() && m_queue.front().due <= now) {
        bytes += m_queue.front().bytes;
        m_queue.pop_front();
    }
    return bytes;
}

std::optional<Millis> WireOutput::NextDue() const {
    if (m_queue.empty())
        return std::nullopt;
    return m_queue.front().due;
}

} // namespace sim
