#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QIODevice;
class QSerialPort;

// One serial port: opened by name with a line rate and frame, read without waiting, written in
// whole blocks with a time limit, purged and closed. Used from one thread only.
class SAPICOM {
public:
    SAPICOM();
    // A port whose line is the given device instead of a serial device: an in-memory line for
    // tests and fuzzing. Open opens that device whatever the name, rate and frame; the rest is
    // as for a serial port, except that Purge can discard only what waits to be read.
    explicit SAPICOM(std::unique_ptr<QIODevice> line);
    virtual ~SAPICOM();

    // What the port keeps of input not yet read, like a driver's receive queue: bytes that
    // arrive while it is full are dropped, so that a flood cannot grow memory and leaves at most
    // this much stale input behind (21 reads of 200 bytes, about 2 s of ticks). 4 KiB is the
    // kernel's own terminal input buffer; it holds ten ticks of a 38400 bit/s line running flat
    // out, far more than any reply the program waits for.
    static constexpr int kReceiveQueueBytes = 4096;

    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits: 0 one, 1 one and a half, 2 two.
    // A name that is not an absolute path is taken to be under /dev. Opening an open port changes
    // nothing and succeeds; a rate or frame the device refuses leaves its previous setting.
    bool Open(const std::string& portName, std::uint32_t rate, std::uint8_t byteSize,
              std::uint8_t parity, std::uint8_t stopBits, bool sync);
    // Lets what was written drain first (at most 50 ms plus 2 ms a byte still queued), so that
    // a last command such as a stop still reaches the line; then discards the input, and the
    // output only when it did not drain, and closes.
    void Close();
    // Bytes already received, up to maxCount; 0 when none, when closed or on error. Never waits.
    // After the far end has gone, hands out what had arrived before it went.
    int Read(char* buffer, int maxCount);
    // True when the whole block went out within 2000 ms per byte plus 50 ms.
    bool Write(const char* data, int count);
    // Waits, at most `limitMs`, until what was written has left the driver's output queue for
    // the line; true when it has. A purge or close before then would discard it.
    bool Drain(int limitMs);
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
    // Bytes in the driver's output queue, not yet on the line; 0 for a given line.
    int QueuedOutput() const;

    // Null for a port given its line.
    std::unique_ptr<QSerialPort> m_port;
    std::unique_ptr<QIODevice> m_givenLine;
    // The device read and written: m_port or m_givenLine.
    QIODevice* m_line;
    bool m_bGone = false;
    std::string m_leftOver; // received before the line went, not yet read
    // Synchronous mode discards input beyond what a read takes; the chosen one counts from Open.
    bool m_bSync = true;
};
