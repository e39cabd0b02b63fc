#include "web/OpenFiles.h"

#include "engine/Format.h"

#include <sys/resource.h>

namespace {

// The listening socket, the history's files or connections (one per worker thread), the pipes
// of the reports being made, and the standard ones.
constexpr rlim_t kFilesBeyondConnections = 64;

} // namespace

std::string MakeRoomForConnections(unsigned connections) {
    const rlim_t needed = rlim_t{connections} + kFilesBeyondConnections;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return "the limit of open files cannot be read";
    if (limit.rlim_cur >= needed)
        return {};
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
        limit.rlim_cur = needed;
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return {};
    }
    return Format("--max-connections %u needs %llu open files, and this process may open at most "
                  "%llu (ulimit -n; LimitNOFILE= of a service): give fewer connections or a "
                  "higher limit",
                  connections, static_cast<unsigned long long>(needed),
                  static_cast<unsigned long long>(limit.rlim_max));
}
