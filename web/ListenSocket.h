#pragma once
#include "web/ListenAddress.h"

#include <string>

// The socket kesto-web listens on, made here rather than by the HTTP server so that a refusal
// says why (the port taken, the address not this machine's) and port 0 tells the port taken.
struct ListenSocket {
    int fd = -1;
    quint16 port = 0;  // the port listened on
    std::string error; // why not, when fd is -1
};

ListenSocket ListenOn(const ListenAddress& address);
