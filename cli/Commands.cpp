/*
 * Prints failure messages to standard error and the port list to standard output.
 */
#include "cli/Commands.h"

#include "cli/ExitCodes.h"
#include "cli/PortsOutput.h"

#include <cstdio>

void Fail(const std::string& message) {
    std::fprintf(stderr, "kesto-cli: %s\n", message.c_str());
}

int RunPortsCommand(const Options& options) {
    const std::vector<ListedPort> ports = ListSerialPortDetails();
    const std::string text = options.json ? PortsJson(ports) : PortsText(ports);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // JSON readers get an empty result without this message; finding no port is not a failure.
    if (ports.empty() && !options.json)
        std::fputs("kesto-cli: no serial port found\n", stderr);
    return std::fflush(stdout) == 0 ? kExitDone : kExitFileRefused;
}
