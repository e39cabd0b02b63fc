#pragma once
#include "sim/SimConfig.h"
#include "sim/Time.h"

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace sim {

// Turns reply lines into the bytes that go out and the moments they are due, the way the fault
// modes want them: line ending, stray bytes, split in two. Bytes leave in the order sent.
class WireOutput {
public:
    explicit WireOutput(const Faults& faults);

    // Queues a line (without ending) to start going out at `due`.
    void Send(std::string_view line, Millis due);
    // The bytes due by `now`, taken off the queue.
    std::string TakeDue(Millis now);
    std::optional<Millis> NextDue() const;

    // The bytes that stray bytes are drawn from: none of them can end, separate or form a value.
    static std::string_view GarbageBytes();

private:
    struct Chunk {
        Millis due;
        std::string bytes;
    };

    void Queue(std::string bytes, Millis due);
    void MixInGarbage(std::string& bytes);

    Faults m_faults;
    std::deque<Chunk> m_queue;
    std::minstd_rand m_random; // default seed: the same noise every run, so tests can rely on it
};

} // namespace sim
