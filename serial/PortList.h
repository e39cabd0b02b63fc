#pragma once

#include <string>
#include <vector>

// The serial ports to offer, as device paths. First the virtual ports: symbolic links named
// tty... in /dev and /tmp, owned by root or the user, that lead to a live pseudo-terminal (made
// by null-modem emulators, socat or the instrument simulator: whoever made one means to use it).
// Then the hardware ports, in the order the system lists them.
std::vector<std::string> ListSerialPorts();

// The same, looking for virtual-port links in the given directories, in that order.
std::vector<std::string> ListSerialPorts(const std::vector<std::string>& linkDirs);
