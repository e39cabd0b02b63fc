#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QSerialPort;

// One serial port: opened by name with a line rate and frame, read without waiting, written in
// whole blocks with a time limit, purged and closed. Used from one thread only.
class SAPICOM {
public:
    SAPICOM();
    virtual ~SAPICOM();

    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits: 0 one, 1 one and a half, 2 two.
    // A name that is not an absolute path is taken to be under /dev. Opening an open port changes
    // nothing and succeeds; a rate or frame the device refuses leaves its previous setting.
    bool Open(const std::string& portName, std::uint32_t rate, std::uint8_t byteSize,
              std::uint8_t parity, std::uint8_t stopBits, bool sync);
    void Close();
    // Bytes already received, up to maxCount; 0 when none, when closed or on error. Never waits.
    // After the far end has gone, hands out what had arrived before it went.
    int Read(char* buffer, int maxCount);
    // True when the whole block went out within 2000 ms per byte plus 50 ms.
    bool Write(const char* data, int count);
    // Discards what is queued in both directions.
    void Purge();
    bool IsOpen() const;
    // True once the far end has gone (hung up, unplugged, a pseudo-terminal whose other side
    // closed), until Open or Close. The port is closed then, but Read still hands out what had
    // arrived before the line went.
    bool HasGone() const;

    SAPICOM(const SAPICOM&) = delete;
    SAPICOM& operator=(const SAPICOM&) = delete;

private:
    // Closes a line whose far end has gone, keeping what it had received for Read.
    void CloseIfGone();

    std::unique_ptr<QSerialPort> m_port;
    bool m_bGone = false;
    std::string m_leftOver; // received before the line went, not yet read
    // Synchronous mode discards input beyond what a read takes; the chosen one counts from Open.
    bool m_bSync = true;
};
