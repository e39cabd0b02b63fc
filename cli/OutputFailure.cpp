#include "cli/OutputFailure.h"

#include "cli/ExitCodes.h"
#include "engine/EndOnSignals.h"

#include <csignal>

#include <poll.h>

bool ReaderGone(int fd) {
    pollfd end{fd, 0, 0};
    return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLERR | POLLHUP)) != 0;
}

OutputFailure WriteFailure(const std::string& what, const std::string& reason) {
    // The signal came inside the write that failed: its handler has run by now.
    if (EndOnSignals::Caught() == SIGXFSZ)
        return {"cannot write " + what + ": " + reason + ", the file-size limit (ulimit -f)",
                kExitFileSizeLimit};
    return {"cannot write " + what + ": " + reason, kExitFileRefused};
}

OutputFailure StandardOutputClosed() {
    return {"standard output was closed (a broken pipe)", kExitBrokenPipe};
}
