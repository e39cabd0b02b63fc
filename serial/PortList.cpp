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
    const std::string target = std::filesystem::canonical(link, error).string();
    constexpr std::string_view prefix = "/dev/pts/";
    if (error || !target.starts_with(prefix))
        return false;
    const std::string_view number = std::string_view(target).substr(prefix.size());
    return !number.empty() && std::all_of(number.begin(), number.end(),
                                          [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Links made by others in a shared directory such as /tmp are not offered.
bool isOwnedLink(const std::filesystem::path& path) {
    struct stat info {};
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
    std::sort(ports.begin(), ports.end());
    return ports;
}

} // namespace

std::vector<std::string> ListSerialPorts() {
    return ListSerialPorts({"/dev", "/tmp"});
}

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& linkDirs) {
    std::vector<std::string> ports;
    const auto add = [&ports](std::string path) {
        if (std::find(ports.begin(), ports.end(), path) == ports.end())
            ports.push_back(std::move(path));
    };
    for (const std::string& dir : linkDirs)
        for (std::string& path : virtualPortsIn(dir))
            add(std::move(path));
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.systemLocation().toStdString());
    return ports;
}
