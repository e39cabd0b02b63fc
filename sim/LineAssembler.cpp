/*
 * Keeps the unfinished line, the overlong mark and the last CR between calls, so a line may arrive
 * in pieces of whatever size.
 */
#include "sim/LineAssembler.h"

namespace sim {

std::vector<std::string> LineAssembler::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (const char byte : bytes) {
        // An LF straight after a CR is skipped, even when it opens the next call.
        const bool lfOfCrLf = byte == '\n' && m_afterCr;
        m_afterCr = byte == '\r';
        if (lfOfCrLf)
            continue;
        if (byte == '\r' || byte == '\n') {
            if (!m_overlong)
                lines.push_back(m_line);
            m_line.clear();
            m_overlong = false;
        } else if (m_line.size() < kMaxLine) {
            m_line.push_back(byte);
        } else {
            m_overlong = true;
        }
    }
    return lines;
}

} // namespace sim
