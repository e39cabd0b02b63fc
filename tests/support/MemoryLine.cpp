#include "support/MemoryLine.h"

#include <algorithm>
#include <cstring>

qint64 MemoryLine::bytesAvailable() const {
    return static_cast<qint64>(m_incoming.size() - m_readFrom) + QIODevice::bytesAvailable();
}

qint64 MemoryLine::readData(char* data, qint64 maxSize) {
    const std::size_t count =
        std::min(m_incoming.size() - m_readFrom, static_cast<std::size_t>(maxSize));
    std::memcpy(data, m_incoming.data() + m_readFrom, count);
    m_readFrom += count;
    // Read bytes are let go once all are read, so that the line never grows over a long run.
    if (m_readFrom == m_incoming.size()) {
        m_incoming.clear();
        m_readFrom = 0;
    }
    return static_cast<qint64>(count);
}

qint64 MemoryLine::writeData(const char* data, qint64 size) {
    m_written.append(data, static_cast<std::size_t>(size));
    return size;
}
