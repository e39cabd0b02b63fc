// libFuzzer target: bytes as a settings backup file through what RESTORE... and BACKUP... do on
// the engine, and the restore chain.
#include "fuzz/FuzzerApplication.h"
#include "fuzz/RestoreHarness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzerApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RestoreHarness harness;
    const std::string problem = harness.Run({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
