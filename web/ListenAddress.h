#pragma once
#include <QHostAddress>
#include <optional>
#include <string>

// Where kesto-web listens: ADDR:PORT, the address a loopback one (127.0.0.0/8, [::1] or
// localhost, which is 127.0.0.1). An address that other machines reach is refused: serving the
// history to them needs TLS and a users file, which this version does not have.

// 127.0.0.1: only this machine reaches it; 8080: a port a user's program may take (those below
// 1024 need root), the one web servers run by users commonly take.
inline constexpr char kDefaultListen[] = "127.0.0.1:8080";

struct ListenAddress {
    QHostAddress host;
    quint16 port = 0; // 0: any free port (the program says which)
};

struct ListenChoice {
    std::optional<ListenAddress> address;
    std::string error; // why not, when there is no address
};

ListenChoice ParseListenAddress(const std::string& text);
