#include "faults/RunFixture.h"
#include "serial/SAPICOM.h"

#include <atomic>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr std::size_t kFloodBytes = 64 * 1024 * 1024;
constexpr std::size_t kFloodChunk = 64 * 1024;
constexpr long kMostGrowthKiB = 10 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine, so the resident set grows by design under
// it: the heap in use is measured instead.
long MemoryKiB() {
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
}
#else
// The memory the process holds now, from /proc: the resident set in KiB.
long MemoryKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}
#endif

using FloodTest = RunTest;

// An instrument gone wild sends random bytes as fast as the line takes them while a run goes
// on. The port keeps a bounded queue and drops what overflows: the memory stays flat, and once
// the flood is over the instrument's answers make correct records again at once.
TEST_F(FloodTest, NoiseFloodKeepsMemoryFlatAndTheNextResultIsARecord) {
    StartRun();
    RunSeconds(1);
    Settle();
    const long before = MemoryKiB();
    ASSERT_GT(before, 0);

    std::atomic<bool> flooding = true;
    std::thread instrument([&] {
        std::mt19937 random(20210703);
        std::string chunk(kFloodChunk, '\0');
        for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size()) {
            // Every byte value but the two that end a reply: a noise line read as a stop
            // state would end the run by chance.
            for (char& byte : chunk)
                do
                    byte = static_cast<char>(random());
                while (byte == '\r' || byte == ';');
            peer.send(chunk);
        }
        flooding = false;
    });
    long peak = before;
    while (flooding) {
        dlg.OnTimer(1);
        WireNow(); // the polls go unanswered
        peak = std::max(peak, MemoryKiB());
    }
    instrument.join();
    EXPECT_LT(peak - before, kMostGrowthKiB) << "KiB before: " << before << ", peak: " << peak;

    // What the queue still holds is stale noise, taken at the tick rate and then gone.
    for (int tick = 0; tick < SAPICOM::kReceiveQueueBytes / 200 + 2; ++tick)
        Settle();
    peer.deliver("\r\n"); // ends whatever noise line is half read
    Settle();
    const std::size_t flooded = dlg.m_strTestText.size();
    RunSeconds(2);
    const std::string after = dlg.m_strTestText.substr(flooded);
    const std::regex record(" *[0-9]+,210703,09:05:07,2\\.500E\\+09\r\n");
    ASSERT_FALSE(after.empty()) << "no record after the flood";
    EXPECT_TRUE(std::regex_match(after.substr(0, after.find('\n') + 1), record)) << after;
    EXPECT_EQ(dlg.m_bMeasuring, 1);
}

} // namespace
