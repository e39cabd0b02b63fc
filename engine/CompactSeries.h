#pragma once
#include "engine/ByteStream.h"

#include <cstddef>
#include <deque>
#include <iterator>

// A sequence that only grows, kept in a few bytes per entry: each entry is stored by a Codec as
// what differs from what the entries before it lead one to expect (its State). Every
// kBlockLength entries the State is noted with the byte offset, so that an entry is found by
// decoding at most one block from there; walking the series decodes each entry once. Appending
// writes one entry's bytes, whatever the length. Entries are handed out by value, exactly as
// they were added.
//
// The names follow the standard containers, so that code reading the run data reads it as it
// would read a deque.
template <class Codec> class CompactSeries {
public:
    using value_type = typename Codec::Value;
    static constexpr std::size_t kBlockLength = 64;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CompactSeries::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return m_value; }
        pointer operator->() const { return &m_value; }
        const_iterator& operator++() {
            if (++m_index < m_series->size())
                m_value = m_series->m_codec.Decode(m_state, m_reader);
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        friend class CompactSeries;
        // At entry `index`, which is decoded unless it is the end.
        const_iterator(const CompactSeries& series, std::size_t index)
            : m_series(&series), m_index(index), m_reader(series.m_bytes, 0) {
            if (index >= series.size())
                return;
            const Block& block = series.m_blocks[index / kBlockLength];
            m_state = block.state;
            m_reader = ByteReader(series.m_bytes, block.offset);
            for (std::size_t n = index - index % kBlockLength; n <= index; ++n)
                m_value = series.m_codec.Decode(m_state, m_reader);
        }

        const CompactSeries* m_series = nullptr;
        std::size_t m_index = 0;
        typename Codec::State m_state;
        ByteReader m_reader;
        value_type m_value;
    };

    void push_back(const value_type& value) {
        if (m_size % kBlockLength == 0)
            m_blocks.push_back({m_bytes.size(), m_state});
        m_codec.Encode(value, m_state, m_bytes);
        m_last = value;
        ++m_size;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    value_type operator[](std::size_t index) const {
        return index + 1 == m_size ? m_last : *From(index);
    }
    value_type front() const { return (*this)[0]; }
    value_type back() const { return m_last; }

    // Walking from entry `index` on: each step decodes one entry.
    const_iterator From(std::size_t index) const { return const_iterator(*this, index); }
    const_iterator begin() const { return From(0); }
    const_iterator end() const { return const_iterator(*this, m_size); }

private:
    struct Block {
        std::size_t offset;          // of its first entry's bytes
        typename Codec::State state; // before its first entry
    };

    Codec m_codec;
    ByteStore m_bytes;
    std::deque<Block> m_blocks;
    typename Codec::State m_state; // after the last entry
    std::size_t m_size = 0;
    value_type m_last; // the entry read most, at hand
};
