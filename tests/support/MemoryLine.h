#pragma once

#include <QIODevice>
#include <string>
#include <string_view>
#include <utility>

// An in-memory serial line for a port given its line (SAPICOM's second constructor): what the
// far end sends waits here until the port reads it, and what the port writes is kept for the
// far end to take. No system call and no wait, so that fuzzing runs at the speed of the code.
class MemoryLine : public QIODevice {
public:
    // The far end sends: the bytes wait to be read, after those already waiting.
    void deliver(std::string_view bytes) { m_incoming.append(bytes); }
    // The far end takes what the port has written since the last call.
    std::string takeWritten() { return std::exchange(m_written, {}); }

    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::string m_incoming;
    std::size_t m_readFrom = 0; // bytes of m_incoming already read
    std::string m_written;
};
