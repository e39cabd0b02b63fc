#pragma once
#include "history/HistoryStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A fleet's history for kesto-web to serve, stored through HistoryStore as the tests store
// theirs: `assets` machines of `testsPerAsset` tests each, two months apart, each of `readings`
// readings a second apart. Every fifth machine is tested phase by phase, three measurements a
// test, which the fleet judges as a whole. The last tests lie up to fifteen months back from
// now, so that some machines are overdue, some due soon and the rest planned later.
struct FleetShape {
    int assets = 1000;
    int testsPerAsset = 10;
    int readings = 70;
};

struct FleetHistory {
    std::vector<std::string> assetIds;
    std::vector<std::int64_t> testIds; // of each test, its first measurement
};

// --assets N and --tests N (per asset) among the arguments, the defaults when absent; nothing
// when either is not a whole number in range.
std::optional<FleetShape> FleetShapeOf(int argc, char** argv);
// How the fleet is shown in a benchmark's table.
std::string FleetText(const FleetShape& shape);

// The history stored in a new SQLite file at `path`; nothing, after saying why on standard
// error, when it could not be stored.
std::optional<FleetHistory> StoreFleetHistory(const std::string& path, const FleetShape& shape);

// Changes a stored fleet's history as an engineer's program would, so that what kesto-web keeps
// is made anew: each change marks the first asset's baseline on one of its first two tests, then
// on the other. Used on the thread that opened it, as any HistoryStore.
class FleetChanger {
public:
    explicit FleetChanger(const FleetHistory& history) : m_history(history) {}
    // False, after saying why on standard error, when the history could not be opened.
    bool Open(const std::string& path);
    // False, after saying why on standard error, when no baseline was marked.
    bool Change();
    long changes() const { return m_changes; }

private:
    const FleetHistory& m_history;
    HistoryStore m_writer;
    long m_changes = 0;
};

} // namespace bench
