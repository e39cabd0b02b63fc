/*
 * Points XDG_RUNTIME_DIR, when it is unset, at a directory under /tmp named after the user's ID.
 */
#include "app/RuntimeDirectory.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

void EnsureRuntimeDirectory() {
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    // The result isn't looked at, as the directory may exist already; the check of owner and mode
    // below decides.
    mkdir(dir.c_str(), 0700);
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0 && info.st_uid == getuid() && (info.st_mode & 077) == 0)
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}
