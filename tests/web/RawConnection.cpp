#include "RawConnection.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRawChunk = 64 * 1024;
// How long s_client may take to pass one chunk on before the next is given anyway.
constexpr int kClientPassLimitMs = 1000;

sockaddr_in LoopbackAddress(const std::string& address, quint16 port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    return socketAddress;
}

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Where byte `offset` of head, fill and tail, sent one after the other, lies: at most a chunk.
std::string_view PieceAt(std::uint64_t offset, std::string_view head, std::uint64_t fillBytes,
                         std::string_view tail, const std::string& fill) {
    if (offset < head.size())
        return head.substr(offset, kRawChunk);
    offset -= head.size();
    if (offset < fillBytes)
        return std::string_view(fill).substr(
            0, std::min<std::uint64_t>(fillBytes - offset, fill.size()));
    return tail.substr(offset - fillBytes, kRawChunk);
}

} // namespace

RawConnection RawConnection::Tcp(quint16 port, const std::string& source, int limitMs) {
    RawConnection connection;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The source port is chosen at connect, not at bind: thousands of connections from a
    // few source addresses do not each hold a port of their own.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    const sockaddr_in from = LoopbackAddress(source, 0);
    const sockaddr_in to = LoopbackAddress("127.0.0.1", port);
    // Not blocking: a server whose queue of connections is full leaves a connect waiting.
    bool connected = ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                     (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 ||
                      errno == EINPROGRESS);
    if (connected) {
        pollfd waited = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&waited, 1, limitMs) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (!connected) {
        ::close(fd);
        return connection;
    }
    connection.m_in = connection.m_out = fd;
    return connection;
}

RawConnection RawConnection::Tls(quint16 port) {
    // s_client gone, a write to its input must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    RawConnection connection;
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return connection;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return connection;
    }
    const std::string target = "127.0.0.1:" + std::to_string(port);
    connection.m_client = ::fork();
    if (connection.m_client == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        // -quiet: only the bytes of the connection on its output, and it runs until the server
        // closes the connection.
        ::execlp("openssl", "openssl", "s_client", "-connect", target.c_str(), "-quiet",
                 "-nocommands", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    connection.m_out = input[1];
    connection.m_in = output[0];
    SetNonBlocking(connection.m_in);
    SetNonBlocking(connection.m_out);
    return connection;
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : m_in(std::exchange(other.m_in, -1)), m_out(std::exchange(other.m_out, -1)),
      m_client(std::exchange(other.m_client, -1)), m_closed(other.m_closed),
      m_received(std::move(other.m_received)) {}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    if (this != &other) {
        Drop();
        m_in = std::exchange(other.m_in, -1);
        m_out = std::exchange(other.m_out, -1);
        m_client = std::exchange(other.m_client, -1);
        m_closed = other.m_closed;
        m_received = std::move(other.m_received);
    }
    return *this;
}

RawConnection::~RawConnection() {
    Drop();
}

void RawConnection::Drop() {
    if (m_out >= 0 && m_out != m_in)
        ::close(m_out);
    if (m_in >= 0)
        ::close(m_in);
    m_in = m_out = -1;
    if (m_client > 0) {
        ::kill(m_client, SIGTERM);
        ::waitpid(m_client, nullptr, 0);
        m_client = -1;
    }
}

void RawConnection::ReadArrived() {
    char buffer[kRawChunk];
    while (!m_closed) {
        const ssize_t got = ::read(m_in, buffer, sizeof buffer);
        if (got > 0)
            m_received.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            m_closed = true; // the end, or a reset
        else if (errno == EAGAIN)
            return;
    }
}

std::uint64_t RawConnection::Send(std::string_view head, std::uint64_t fillBytes,
                                  std::string_view tail, int limitMs) {
    const std::string fill(kRawChunk, 'a');
    const std::uint64_t total = head.size() + fillBytes + tail.size();
    std::uint64_t sent = 0;
    const QDeadlineTimer deadline(limitMs);
    while (IsOpen() && sent < total && !AnswerHeadArrived() && !deadline.hasExpired()) {
        pollfd waited[2] = {{m_in, POLLIN, 0}, {m_out, POLLOUT, 0}};
        if (::poll(waited, 2, static_cast<int>(deadline.remainingTime())) <= 0)
            continue;
        if (waited[0].revents != 0)
            ReadArrived();
        if ((waited[1].revents & (POLLERR | POLLHUP)) != 0)
            break; // it takes no more; what it answered is still to be read
        if ((waited[1].revents & POLLOUT) == 0)
            continue;
        const std::string_view piece = PieceAt(sent, head, fillBytes, tail, fill);
        const ssize_t written = m_in == m_out
                                    ? ::send(m_out, piece.data(), piece.size(), MSG_NOSIGNAL)
                                    : ::write(m_out, piece.data(), piece.size());
        if (written > 0)
            sent += static_cast<std::uint64_t>(written);
        else if (errno != EAGAIN && errno != EINTR)
            break; // it takes no more; what it answered is still to be read
        if (m_client > 0)
            LetTheClientRead();
    }
    ReadArrived();
    return sent;
}

void RawConnection::LetTheClientRead() {
    // s_client writes what it is given before it reads, and ends at the first write the
    // server's reset refuses: a refusal that came meanwhile would be lost. Given a chunk only
    // once it passed the last one on, with a moment to read between, it reads what came first.
    const QDeadlineTimer deadline(kClientPassLimitMs);
    int waiting = 0;
    while (::ioctl(m_out, FIONREAD, &waiting) == 0 && waiting > 0 && !deadline.hasExpired()) {
        pollfd arrived = {m_in, POLLIN, 0};
        if (::poll(&arrived, 1, 1) > 0)
            ReadArrived();
    }
    pollfd arrived = {m_in, POLLIN, 0};
    if (::poll(&arrived, 1, 1) > 0)
        ReadArrived();
}

bool RawConnection::ReadUntilClosed(int limitMs) {
    if (m_in < 0)
        return true;
    const QDeadlineTimer deadline(limitMs);
    ReadArrived();
    while (!m_closed && !deadline.hasExpired()) {
        pollfd waited = {m_in, POLLIN, 0};
        if (::poll(&waited, 1, static_cast<int>(deadline.remainingTime())) > 0)
            ReadArrived();
    }
    return m_closed;
}
