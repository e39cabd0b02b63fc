#pragma once
#include <QHostAddress>
#include <optional>
#include <string>

// Where kesto-web listens: ADDR:PORT, ADDR an IP address (IPv6 in brackets) or localhost (which
// is 127.0.0.1). Whether other machines can reach it decides what the program asks for before it
// serves (WebOptions).

// 127.0.0.1: only this machine reaches it; 8080: a port a user's program may take (those below
// 1024 need root), the one web servers run by users commonly take.
inline constexpr char kDefaultListen[] = "127.0.0.1:8080";

struct ListenAddress {
    QHostAddress host;
    quint16 port = 0; // 0: any free port (the program says which)

    // 127.0.0.0/8 or ::1: only this machine reaches it.
    bool OnlyThisMachine() const { return host.isLoopback(); }
};

struct ListenChoice {
    std::optional<ListenAddress> address;
    std::string error; // why not, when there is no address
};

ListenChoice ParseListenAddress(const std::string& text);
