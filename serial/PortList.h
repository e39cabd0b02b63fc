#pragma once

#include <string>
#include <vector>

// A port to offer, with what the system knows of it; the fields are empty for a virtual port
// and wherever the system knows nothing.
struct ListedPort {
    std::string path;
    bool hardware = false;
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::string byIdLink; // the stable name under /dev/serial/by-id, as a full path
};

// The serial ports to offer, as device paths. First the virtual ports: symbolic links named
// tty... in /dev and /tmp, owned by root or the user, that lead to a live pseudo-terminal (made
// by null-modem emulators, socat or the instrument simulator: whoever made one means to use it).
// Then the hardware ports, in the order the system lists them.
std::vector<std::string> ListSerialPorts();

// The same, looking for virtual-port links in the given directories, in that order.
std::vector<std::string> ListSerialPorts(const std::vector<std::string>& linkDirs);

// The same, each with what the system knows of it.
std::vector<ListedPort> ListSerialPortDetails();
std::vector<ListedPort> ListSerialPortDetails(const std::vector<std::string>& linkDirs,
                                              const std::string& byIdDir);

// A pseudo-terminal named by its number (/dev/pts/N): the number goes to whichever terminal is
// opened next, so the name does not stay with one line.
bool IsBarePseudoTerminal(const std::string& portName);

// The link in byIdDir (by default /dev/serial/by-id) that leads to the same device as the port
// name, as a full path: the name an adapter keeps when it comes back under another number.
// Empty when there is none.
std::string ByIdLink(const std::string& portName);
std::string ByIdLink(const std::string& portName, const std::string& byIdDir);
