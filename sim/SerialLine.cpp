/*
 * Opens a line in one of two ways and hands it out as an object that owns the descriptor. A
 * pseudo-terminal is unlocked, made raw and only then linked, so a program that follows the new
 * link meets a line already set up; a device is opened, checked and set to its rate. A failing
 * step fills `error`, closes what was opened and returns null. Close ends both kinds.
 */
#include "sim/SerialLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

struct BaudRate {
    int bitsPerSecond;
    speed_t constant;
};

constexpr BaudRate kBaudRates[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// 8 data bits, no parity, no echo, no line editing or translation: bytes pass as they are.
void MakeRaw(termios& mode) {
    mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    mode.c_oflag &= ~OPOST;
    mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    mode.c_cflag |= CS8 | CREAD | CLOCAL;
    // A single byte satisfies a read, and no timer runs.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
}

// A null `baud` leaves the rate as it is, which the pseudo-terminal's slave uses.
bool SetRaw(int fd, const speed_t* baud) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0)
        return false;
    MakeRaw(mode);
    if (baud && (cfsetispeed(&mode, *baud) != 0 || cfsetospeed(&mode, *baud) != 0))
        return false;
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

bool SetNonBlocking(int fd) {
    // The present flags are read first because F_SETFL replaces the whole set.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// The slave keeps its mode between openings only while the master lives, so it is set once
// here, through a short opening of our own.
bool SetSlaveRaw(const std::string& slavePath) {
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return false;
    const bool raw = SetRaw(slave, nullptr);
    close(slave);
    return raw;
}

// Writes the link beside its final place and renames it over, so a program listing ports never
// sees a half-made link.
bool PlaceLink(const std::string& target, const std::string& linkPath, std::string& error) {
    // lstat looks at the link itself, so a link whose target is gone still counts as a link and
    // may be replaced.
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    // The same directory keeps rename within one file system, and the process id keeps two running
    // simulators apart. The unlink clears a leftover of that name, since symlink fails on an
    // existing one.
    const std::string temporary = linkPath + ".new" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = SystemError("cannot create " + temporary);
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        // The message is made before unlink, which could change errno.
        error = SystemError("cannot create " + linkPath);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool LinkLeadsTo(const std::string& linkPath, const std::string& target) {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the length.
    const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
    return length > 0 && std::string(buffer, static_cast<std::size_t>(length)) == target;
}

} // namespace

bool IsSupportedBaud(int baud) {
    for (const BaudRate& rate : kBaudRates) {
        if (rate.bitsPerSecond == baud)
            return true;
    }
    return false;
}

SerialLine::SerialLine(int fd, std::string description, std::string linkPath, std::string slavePath)
    : m_fd(fd), m_description(std::move(description)), m_linkPath(std::move(linkPath)),
      m_slavePath(std::move(slavePath)) {}

SerialLine::~SerialLine() {
    Close();
}

// May be called more than once, as by hand and again from the destructor: m_fd is -1 after the
// first time. The link goes only while it leads to m_slavePath, so one that has since been pointed
// at another line stays.
void SerialLine::Close() {
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    if (!m_linkPath.empty() && LinkLeadsTo(m_linkPath, m_slavePath))
        unlink(m_linkPath.c_str());
}

std::unique_ptr<SerialLine> SerialLine::OpenPseudoTerminal(const std::string& linkPath,
                                                           std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = SystemError("cannot create a pseudo-terminal");
        return nullptr;
    }
    // grantpt and unlockpt have to succeed before the slave can be opened.
    const char* slaveName =
        grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const std::string slavePath = slaveName ? slaveName : "";
    if (slavePath.empty() || !SetNonBlocking(master) || !SetSlaveRaw(slavePath)) {
        error = SystemError("cannot set up the pseudo-terminal");
        close(master);
        return nullptr;
    }
    if (!PlaceLink(slavePath, linkPath, error)) {
        close(master);
        return nullptr;
    }
    return std::unique_ptr<SerialLine>(
        new SerialLine(master, linkPath + " (" + slavePath + ")", linkPath, slavePath));
}

std::unique_ptr<SerialLine> SerialLine::OpenDevice(const std::string& path, int baud,
                                                   std::string& error) {
    // The rate is looked up first, so an unsupported one leaves the device unopened.
    const BaudRate* rate = nullptr;
    for (const BaudRate& candidate : kBaudRates) {
        if (candidate.bitsPerSecond == baud)
            rate = &candidate;
    }
    if (!rate) {
        error = "unsupported rate " + std::to_string(baud);
        return nullptr;
    }
    // O_NONBLOCK also keeps open from waiting for a carrier signal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open " + path);
        return nullptr;
    }
    if (!isatty(fd) || !SetRaw(fd, &rate->constant)) {
        error = SystemError("cannot set up " + path + " as a serial line");
        close(fd);
        return nullptr;
    }
    // Drops bytes queued before the line was set up, in both directions.
    tcflush(fd, TCIOFLUSH);
    // The empty link path tells Close that there is no link to remove.
    return std::unique_ptr<SerialLine>(new SerialLine(
        fd, path + " at " + std::to_string(baud) + " bit/s", std::string(), std::string()));
}

} // namespace sim
