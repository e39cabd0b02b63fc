// libFuzzer target: bytes from the instrument's line through the engine's receive step, on an
// in-memory line (fuzz_reply) or on a pseudo-terminal (fuzz_reply_pty, slower).
#include "fuzz/FuzzerApplication.h"
#include "fuzz/ReplyHarness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzerApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ReplyHarness harness(ReplyHarness::Line::KESTO_FUZZ_LINE);
    const std::string problem = harness.Run({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
