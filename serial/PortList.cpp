/*
 * Builds the list of ports to offer from two sources: tty links found by scanning directories, and
 * the hardware ports Qt enumerates. The list functions all end in the two-argument
 * ListSerialPortDetails, which drops repeated paths and attaches a by-id link to each hardware
 * port. Names are matched by resolving both to a device path and comparing the results. Directory
 * scans and lookups report through error codes, so a missing directory adds nothing instead of
 * throwing.
 */
#include "serial/PortList.h"

#include <QSerialPortInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

namespace {

// /dev/pts/N exists only while the pseudo-terminal's master is open.
bool isLivePseudoTerminal(const std::filesystem::path& link) {
    std::error_code error;
    // canonical needs the target to exist, so a link left behind by a closed terminal sets the
    // error here.
    const std::string target = std::filesystem::canonical(link, error).string();
    constexpr std::string_view prefix = "/dev/pts/";
    if (error || !target.starts_with(prefix))
        return false;
    // Only digits may follow the prefix: /dev/pts/3 passes, /dev/pts/ptmx does not. The empty
    // check is needed because all_of is true for an empty range.
    const std::string_view number = std::string_view(target).substr(prefix.size());
    return !number.empty() && std::all_of(number.begin(), number.end(),
                                          [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Links made by others in a shared directory such as /tmp are not offered.
bool isOwnedLink(const std::filesystem::path& path) {
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report the owner of the terminal
    // instead.
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
           (info.st_uid == 0 || info.st_uid == ::geteuid());
}

std::vector<std::string> virtualPortsIn(const std::string& dir) {
    std::vector<std::string> ports;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (path.filename().string().starts_with("tty") && isOwnedLink(path) &&
            isLivePseudoTerminal(path))
            ports.push_back(path.string());
    }
    // Directory order is unspecified; sorting keeps the list steady between calls. The order is
    // textual, so tty10 comes before tty2.
    std::sort(ports.begin(), ports.end());
    return ports;
}

const std::vector<std::string> kLinkDirs = {"/dev", "/tmp"};
const std::string kByIdDir = "/dev/serial/by-id";

// The device a name leads to, links resolved; empty when it leads nowhere.
std::string resolvedDevice(const std::string& portName) {
    const std::string path = portName.starts_with('/') ? portName : "/dev/" + portName;
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    return error ? std::string() : device.string();
}

} // namespace

std::vector<std::string> ListSerialPorts() {
    return ListSerialPorts(kLinkDirs);
}

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& linkDirs) {
    std::vector<std::string> paths;
    for (ListedPort& port : ListSerialPortDetails(linkDirs, kByIdDir))
        paths.push_back(std::move(port.path));
    return paths;
}

std::vector<ListedPort> ListSerialPortDetails() {
    return ListSerialPortDetails(kLinkDirs, kByIdDir);
}

std::vector<ListedPort> ListSerialPortDetails(const std::vector<std::string>& linkDirs,
                                              const std::string& byIdDir) {
    std::vector<ListedPort> ports;
    const auto add = [&ports](ListedPort port) {
        // The first entry with a path wins. Paths are compared as text, so two links to one device
        // both stay listed.
        if (std::none_of(ports.begin(), ports.end(),
                         [&](const ListedPort& listed) { return listed.path == port.path; }))
            ports.push_back(std::move(port));
    };
    for (const std::string& dir : linkDirs)
        for (std::string& path : virtualPortsIn(dir)) {
            ListedPort port;
            port.path = std::move(path);
            add(std::move(port));
        }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string path = info.systemLocation().toStdString();
        // Looked up before the path is moved into the entry below, which would leave nothing to
        // resolve.
        std::string byId = ByIdLink(path, byIdDir);
        add({.path = std::move(path),
             .hardware = true,
             .description = info.description().toStdString(),
             .manufacturer = info.manufacturer().toStdString(),
             .serialNumber = info.serialNumber().toStdString(),
             .byIdLink = std::move(byId)});
    }
    return ports;
}

bool IsBarePseudoTerminal(const std::string& portName) {
    // Judges the text alone: a link such as /tmp/ttyA does not count, even when it leads to
    // /dev/pts/3.
    return portName.starts_with("/dev/pts/") || portName.starts_with("pts/");
}

std::string ByIdLink(const std::string& portName) {
    return ByIdLink(portName, kByIdDir);
}

std::string ByIdLink(const std::string& portName, const std::string& byIdDir) {
    const std::string device = resolvedDevice(portName);
    // Without this return, a dangling link in byIdDir, which also resolves to an empty string,
    // would compare equal and be handed back.
    if (device.empty())
        return {};
    std::error_code error;
    for (std::filesystem::directory_iterator entry(byIdDir, error), end; !error && entry != end;
         entry.increment(error))
        if (resolvedDevice(entry->path().string()) == device)
            return entry->path().string();
    return {};
}
