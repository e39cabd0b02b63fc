#pragma once
#include "engine/ByteStream.h"
#include "engine/PackedValueText.h"
#include "engine/RunRecord.h"
#include "engine/SeriesFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A run's result rows in a few bytes each (see CompactSeries.h). A row is stored as what
// differs from what the rows before it lead one to expect: the next record number, the time
// one step on, the wall clock moved as far, the value text with other digits, the resistance
// read from that text, the voltage unchanged, no gap. Whatever does not fit that is stored in
// full, so that every row comes back exactly as it was added.
class RecordCodec {
public:
    using Value = RunRecord;

    // What the rows so far lead one to expect of the next.
    struct State {
        TimeSteps time;
        std::uint64_t wallMs = 0;
        int number = 0;
        std::optional<double> volts;
        std::optional<PackedValueText> text;
    };

    void Encode(const RunRecord& record, State& state, ByteStore& bytes);
    RunRecord Decode(State& state, ByteReader& reader) const;

private:
    std::uint32_t ListedText(const std::string& text);

    // The value texts that do not pack, each kept once.
    std::vector<std::string> m_listed;
    std::unordered_map<std::string, std::uint32_t> m_listedIndex;
};
