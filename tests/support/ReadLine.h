#pragma once
#include <string>

#include <poll.h>
#include <unistd.h>

// The next line another process writes into a pipe, without its end; what came of it when
// nothing more comes within `limitMs` of a byte.
inline std::string ReadLine(int fd, int limitMs) {
    std::string line;
    char c = 0;
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, limitMs) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}
