// libFuzzer target, without the window: bytes as a settings backup file through the line
// reader, the check of what a backup is, and the parse/format round trip.
#include "fuzz/BackupFileChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = CheckBackupFileInput({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
