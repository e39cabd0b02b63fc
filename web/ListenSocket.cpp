/*
 * Opens the listening TCP socket for an IPv4 or IPv6 address and reports the port it got, or an
 * error text with descriptor -1.
 */
#include "web/ListenSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

ListenSocket Refused(int fd) {
    // Read before close(), which may itself change errno.
    const std::string error = std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return {-1, 0, error};
}

} // namespace

ListenSocket ListenOn(const ListenAddress& address) {
    // Large enough for either family, and zeroed so that fields not set below are 0.
    sockaddr_storage place{};
    socklen_t size = 0;
    bool ok = false;
    const bool v6 = address.host.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(place);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(address.port);
        const Q_IPV6ADDR bytes = address.host.toIPv6Address();
        std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
        size = sizeof in6;
        ok = true;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(place);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(address.port);
        in4.sin_addr.s_addr = htonl(address.host.toIPv4Address(&ok));
        size = sizeof in4;
    }
    if (!ok) {
        // No system call has failed yet, so errno is set by hand to give Refused a reason to
        // report.
        errno = EAFNOSUPPORT;
        return Refused(-1);
    }
    const int fd = socket(place.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Refused(fd);
    const int on = 1;
    // A restart takes the port at once, while connections of the last run still linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // [::] is IPv6 only, as 0.0.0.0 is IPv4 only.
    if (v6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // The options above have to be set before bind() to affect it.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&place), size) != 0 ||
        listen(fd, SOMAXCONN) != 0)
        return Refused(fd);
    // Port 0 lets the kernel choose a free port, so the real one is read back from the socket;
    // `place` is overwritten with the bound address.
    socklen_t boundSize = sizeof place;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&place), &boundSize) != 0)
        return Refused(fd);
    const in_port_t port = v6 ? reinterpret_cast<const sockaddr_in6&>(place).sin6_port
                              : reinterpret_cast<const sockaddr_in&>(place).sin_port;
    return {fd, ntohs(port), {}};
}
