#pragma once
#include <QtGlobal>
#include <cstdint>
#include <string>
#include <string_view>

// A connection to 127.0.0.1 for the requests no polite client makes: left idle or dropped at
// once, a head or body of hundreds of megabytes, bytes after a request. It sends bytes as they
// are and keeps every byte the server sends back. Plain TCP from a loopback source address of
// the test's choice (the server counts connections per address), or TLS through
// `openssl s_client`, the bytes passing through its standard input and output.
class RawConnection {
public:
    // Connected from `source` (127.0.0.2, ...); nothing is sent. Not open when the connection
    // was not made within `limitMs`.
    static RawConnection Tcp(quint16 port, const std::string& source = "127.0.0.1",
                             int limitMs = 10000);
    // A TLS client of any certificate; the handshake is made before the first byte passes.
    static RawConnection Tls(quint16 port);

    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;
    ~RawConnection();

    bool IsOpen() const { return m_in >= 0 && !m_closed; }
    // Sends `head`, then `fillBytes` bytes of 'a', then `tail`, in chunks, reading what the
    // server sends meanwhile, and stops as soon as an answer's head has come or the server
    // closed or stopped taking bytes, or `limitMs` passed. The bytes it sent.
    std::uint64_t Send(std::string_view head, std::uint64_t fillBytes = 0,
                       std::string_view tail = {}, int limitMs = 60000);
    // Reads until the server closes the connection (or resets it) or `limitMs` passes; whether
    // it closed.
    bool ReadUntilClosed(int limitMs);
    // Whether the server closed it already, after reading what has arrived, without waiting.
    bool ClosedNow() { return ReadUntilClosed(0); }
    // Every byte the server sent so far.
    const std::string& received() const { return m_received; }
    // Closes it from this end at once.
    void Drop();

private:
    RawConnection() = default;
    // Reads what has arrived without waiting.
    void ReadArrived();
    // Waits for s_client to take what it was given, reading what it passes on meanwhile.
    void LetTheClientRead();
    bool AnswerHeadArrived() const { return m_received.find("\r\n\r\n") != std::string::npos; }

    int m_in = -1;     // the socket, or s_client's standard output
    int m_out = -1;    // the socket again, or s_client's standard input
    int m_client = -1; // s_client's process id
    bool m_closed = false;
    std::string m_received;
};
