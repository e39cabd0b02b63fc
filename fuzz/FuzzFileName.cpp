// libFuzzer target, without the window: replies from the instrument as the default file names
// and the Test panel's text as the record file.
#include "fuzz/FileNameChecks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One scratch directory for the whole run, in TMPDIR (memory, when fuzz/run.sh can).
    static const std::filesystem::path directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kesto-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    const std::string problem = CheckFileNameInput({data, size}, directory);
    if (!problem.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
