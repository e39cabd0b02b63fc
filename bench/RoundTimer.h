#pragma once
#include "bench/BenchFigures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

// What is timed of each round, for each run. A record's ten ticks do different work, so a tick
// is compared with the ticks in the same place of other records: the CPU per tick is the mean
// over the ten places of the median in each place, the tick that adds a record is one place.
enum Measure { kTick, kRecordTick, kEvents, kMeasureCount };
using BlockCost = std::array<std::int64_t, kMeasureCount>;

// Times the blocks of one round on two runs, a small one and a large one, keeping the costs of
// their ticks in room made beforehand, so that the timing takes no memory the runs would be
// charged for. A run is replayed tick by tick: Tick() gives one tick's TickCost, Settle() handles
// what the last tick left, and kTicksPerRecord ticks add one record.
template <class Replay> class RoundTimer {
public:
    explicit RoundTimer(long records) : m_records(records) {
        for (Costs* costs : {&m_small, &m_large})
            costs->ForEach([&](std::vector<std::int64_t>& values) {
                values.reserve(static_cast<std::size_t>(records));
            });
    }

    // The costs of the small run's ticks and of the large run's in one round. Which run goes
    // first alternates, so that neither is always the one that finds the caches filled by the
    // other.
    std::pair<BlockCost, BlockCost> Run(Replay& small, Replay& large) {
        for (Costs* costs : {&m_small, &m_large})
            costs->ForEach([](std::vector<std::int64_t>& values) { values.clear(); });
        for (long record = 0; record < m_records; ++record) {
            if (record % 2 == 0) {
                Block(small, m_small);
                Block(large, m_large);
            } else {
                Block(large, m_large);
                Block(small, m_small);
            }
        }
        return {m_small.Summary(), m_large.Summary()};
    }

private:
    static constexpr auto kPlaces = static_cast<std::size_t>(Replay::kTicksPerRecord);

    struct Costs {
        std::array<std::vector<std::int64_t>, kPlaces> ticks;
        std::array<std::vector<std::int64_t>, kPlaces> events;
        std::vector<std::int64_t> recordTicks;

        template <class Action> void ForEach(Action action) {
            for (auto* place : {&ticks, &events})
                for (auto& values : *place)
                    action(values);
            action(recordTicks);
        }

        BlockCost Summary() const {
            BlockCost summary{};
            for (std::size_t place = 0; place < kPlaces; ++place) {
                summary[kTick] += Median(ticks[place]);
                summary[kEvents] += Median(events[place]);
            }
            summary[kTick] /= static_cast<std::int64_t>(kPlaces);
            summary[kEvents] /= static_cast<std::int64_t>(kPlaces);
            summary[kRecordTick] = Median(recordTicks);
            return summary;
        }
    };

    // One record's ticks of one run.
    static void Block(Replay& run, Costs& costs) {
        for (std::size_t place = 0; place < kPlaces; ++place) {
            const TickCost cost = run.Tick();
            costs.ticks[place].push_back(cost.tickNanos);
            costs.events[place].push_back(cost.eventNanos);
            if (cost.addedRecord)
                costs.recordTicks.push_back(cost.tickNanos);
        }
        run.Settle();
    }

    long m_records;
    Costs m_small;
    Costs m_large;
};

// One measure over all rounds.
struct Comparison {
    std::vector<std::int64_t> small, large;
    std::vector<double> ratios;

    void Add(std::int64_t smallNanos, std::int64_t largeNanos) {
        small.push_back(smallNanos);
        large.push_back(largeNanos);
        if (smallNanos > 0)
            ratios.push_back(static_cast<double>(largeNanos) / static_cast<double>(smallNanos));
    }
};

} // namespace bench
