#include "serial/SAPICOM.h"
#include "serial/FileDescriptor.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <asm/termbits.h> // termios2: the line rate as a number, standard or not
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

constexpr qint64 kWriteMsPerByte = 2000;
constexpr qint64 kWriteConstantMs = 50;
// Closing waits this long for written bytes to leave: ample at 9600 bit/s (about 1 ms a byte),
// short enough that a stalled line does not hold the program up.
constexpr int kCloseDrainMsPerByte = 2;
constexpr int kCloseDrainConstantMs = 50;
constexpr auto kDrainPollInterval = std::chrono::milliseconds(2);

// The line settings that opening may change; an empty field is left as it is.
struct LineSettings {
    std::optional<qint32> rate;
    std::optional<QSerialPort::DataBits> dataBits;
    std::optional<QSerialPort::Parity> parity;
    std::optional<QSerialPort::StopBits> stopBits;
};

// On a closed port this only stores the settings for the next open. On an open port a setting
// the device refuses is dropped and the previous one stays.
void applyLineSettings(QSerialPort& port, const LineSettings& settings) {
    if (settings.rate)
        port.setBaudRate(*settings.rate);
    if (settings.dataBits)
        port.setDataBits(*settings.dataBits);
    if (settings.parity)
        port.setParity(*settings.parity);
    if (settings.stopBits)
        port.setStopBits(*settings.stopBits);
}

template <typename T, std::size_t N>
std::optional<T> byCode(const std::array<T, N>& table, unsigned code) {
    if (code < N)
        return table[code];
    return std::nullopt;
}

LineSettings requestedSettings(std::uint32_t rate, std::uint8_t byteSize, std::uint8_t parity,
                               std::uint8_t stopBits) {
    static constexpr std::array parities{QSerialPort::NoParity, QSerialPort::OddParity,
                                         QSerialPort::EvenParity, QSerialPort::MarkParity,
                                         QSerialPort::SpaceParity};
    static constexpr std::array stops{QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                      QSerialPort::TwoStop};
    LineSettings settings;
    // Rate 0 means hang up to a terminal, never a speed; it is refused like any bad rate.
    if (rate > 0 && rate <= INT32_MAX)
        settings.rate = static_cast<qint32>(rate);
    if (byteSize >= 5 && byteSize <= 8)
        settings.dataBits = static_cast<QSerialPort::DataBits>(byteSize);
    settings.parity = byCode(parities, parity);
    settings.stopBits = byCode(stops, stopBits);
    return settings;
}

LineSettings foundSettings(const termios2& found) {
    LineSettings settings;
    if (found.c_ospeed > 0 && found.c_ospeed <= INT32_MAX)
        settings.rate = static_cast<qint32>(found.c_ospeed);
    // CS5 to CS8 are consecutive multiples of CS6.
    settings.dataBits = static_cast<QSerialPort::DataBits>(5 + (found.c_cflag & CSIZE) / CS6);
    const bool odd = found.c_cflag & PARODD;
    if (!(found.c_cflag & PARENB))
        settings.parity = QSerialPort::NoParity;
    else if (found.c_cflag & CMSPAR)
        settings.parity = odd ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    else
        settings.parity = odd ? QSerialPort::OddParity : QSerialPort::EvenParity;
    settings.stopBits = (found.c_cflag & CSTOPB) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return settings;
}

// The nearest of the three kinds QSerialPort can set.
QSerialPort::FlowControl foundFlowControl(const termios2& found) {
    if (found.c_cflag & CRTSCTS)
        return QSerialPort::HardwareControl;
    if (found.c_iflag & (IXON | IXOFF))
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

// The character device a port name stands for, links resolved; empty when there is none.
std::string devicePath(const std::string& portName) {
    if (portName.find('\0') != std::string::npos)
        return {};
    const std::string path = portName.starts_with('/') ? portName : "/dev/" + portName;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string device(resolved);
    std::free(resolved);
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {};
    return device;
}

// True once the far end has gone for good: a hung-up terminal (a pseudo-terminal whose master
// closed, an adapter unplugged) reports a hang-up or an error from then on.
bool lineHasGone(QSerialPort& port) {
    pollfd line{port.handle(), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

SAPICOM::SAPICOM() : m_port(std::make_unique<QSerialPort>()), m_line(m_port.get()) {
    m_port->setReadBufferSize(kReceiveQueueBytes);
    // A line that has gone stays readable for ever, and every read of it gives nothing: left
    // open, it would keep the event loop busy. It is closed instead, once the failed transfer is
    // over (hence queued), and then writes nothing like any closed port until the next Open.
    QObject::connect(
        m_port.get(), &QSerialPort::errorOccurred, m_port.get(),
        [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
                error == QSerialPort::WriteError)
                CloseIfGone();
        },
        Qt::QueuedConnection);
}

SAPICOM::SAPICOM(std::unique_ptr<QIODevice> line)
    : m_givenLine(std::move(line)), m_line(m_givenLine.get()) {}

SAPICOM::~SAPICOM() {
    Close();
}

bool SAPICOM::Open(const std::string& portName, std::uint32_t rate, std::uint8_t byteSize,
                   std::uint8_t parity, std::uint8_t stopBits, bool sync) {
    if (IsOpen())
        return true;
    m_bGone = false;
    m_leftOver.clear();
    m_bSync = sync;
    if (!m_port)
        return m_line->open(QIODevice::ReadWrite);
    const std::string device = devicePath(portName);
    if (device.empty())
        return false;

    // Held until QSerialPort has the device too, so that a real line sees no last close (which
    // drops DTR) between reading its settings and opening it.
    const FileDescriptor probe(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    termios2 found{};
    if (probe.Get() < 0 || ::ioctl(probe.Get(), TCGETS2, &found) != 0)
        return false;
    // QSerialPort::open imposes the settings the object holds. Giving it the device's own makes
    // open change nothing but raw mode, so flow control, and any rate or frame refused below,
    // stay as they were found.
    applyLineSettings(*m_port, foundSettings(found));
    m_port->setFlowControl(foundFlowControl(found));

    // Exclusive use: TIOCEXCL does not stop root, but QSerialPort's lock file does, and it is
    // named after the path given. The resolved device path makes every name of one device share
    // one lock, within this process and across processes.
    m_port->setPortName(QString::fromStdString(device));
    if (!m_port->open(QIODevice::ReadWrite))
        return false;

    Purge();
    applyLineSettings(*m_port, requestedSettings(rate, byteSize, parity, stopBits));
    return true;
}

void SAPICOM::Close() {
    m_bGone = false;
    m_leftOver.clear();
    if (!IsOpen())
        return;
    // What was written goes to the line first: purging the output of a pseudo-terminal would
    // discard even what its far end has not read yet. Only what a stalled line still holds is
    // discarded, since closing with it queued would wait for the driver's own, long, limit.
    const bool drained = Drain(kCloseDrainConstantMs + kCloseDrainMsPerByte * QueuedOutput());
    if (m_port && drained)
        m_port->clear(QSerialPort::Input);
    else
        Purge();
    m_line->close();
}

int SAPICOM::Read(char* buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    if (!m_leftOver.empty()) {
        const size_t count = std::min(m_leftOver.size(), static_cast<size_t>(maxCount));
        m_leftOver.copy(buffer, count);
        m_leftOver.erase(0, count);
        return static_cast<int>(count);
    }
    if (!IsOpen())
        return 0;
    if (m_port) {
        // Input reaches QSerialPort's buffer through the event loop, which may not have run
        // since the last call; a zero wait pulls what the device holds now without blocking,
        // up to the queue's size. With the queue full, what the device still holds overflowed.
        m_port->waitForReadyRead(0);
        if (m_port->bytesAvailable() >= kReceiveQueueBytes)
            ::ioctl(m_port->handle(), TCFLSH, TCIFLUSH);
    }
    const qint64 count = m_line->read(buffer, maxCount);
    // Found here too, so that the caller learns of a gone line on the read that meets it, event
    // loop or not.
    CloseIfGone();
    // One I/O path serves both modes: reads never wait, writes wait for the whole block under a
    // time limit. The modes differ only here: a synchronous read discards what it leaves.
    if (m_bSync)
        Purge();
    return count > 0 ? static_cast<int>(count) : 0;
}

bool SAPICOM::Write(const char* data, int count) {
    if (!IsOpen() || count < 0 || (count > 0 && data == nullptr))
        return false;
    if (count == 0)
        return true;
    if (m_line->write(data, count) != count)
        return false;
    // Done when the device driver has the whole block; waiting for the line to drain could
    // hang on a stalled line, since draining has no time limit.
    const QDeadlineTimer deadline(kWriteMsPerByte * count + kWriteConstantMs);
    while (m_line->bytesToWrite() > 0) {
        const auto waitMs = std::min<qint64>(deadline.remainingTime(), INT_MAX);
        if (!m_line->waitForBytesWritten(static_cast<int>(waitMs)))
            break;
    }
    if (m_line->bytesToWrite() == 0)
        return true;
    // A block that timed out is abandoned rather than sent later.
    if (m_port)
        m_port->clear(QSerialPort::Output);
    return false;
}

int SAPICOM::QueuedOutput() const {
    int queued = 0;
    if (!m_port || ::ioctl(m_port->handle(), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

bool SAPICOM::Drain(int limitMs) {
    if (!IsOpen())
        return false;
    // tcdrain has no time limit: the driver's queue is looked at until it is empty instead.
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        if (m_line->bytesToWrite() > 0)
            m_line->waitForBytesWritten(static_cast<int>(
                std::clamp<qint64>(deadline.remainingTime(), 0, kDrainPollInterval.count())));
        else if (QueuedOutput() == 0)
            return true;
        else if (!deadline.hasExpired())
            std::this_thread::sleep_for(kDrainPollInterval);
        if (deadline.hasExpired())
            return m_line->bytesToWrite() == 0 && QueuedOutput() == 0;
    }
}

void SAPICOM::Purge() {
    if (!IsOpen())
        return;
    if (m_port)
        m_port->clear(QSerialPort::AllDirections);
    else
        m_line->skip(m_line->bytesAvailable());
}

bool SAPICOM::IsOpen() const {
    return m_line->isOpen();
}

bool SAPICOM::HasGone() const {
    return m_bGone;
}

void SAPICOM::CloseIfGone() {
    // A given line is in memory and cannot go.
    if (!m_port || !IsOpen() || !lineHasGone(*m_port))
        return;
    // The last reply before a hang-up may be in the buffer already: it is kept, not purged.
    const QByteArray received = m_port->readAll();
    m_leftOver.append(received.constData(), static_cast<size_t>(received.size()));
    m_port->close();
    m_bGone = true;
}
