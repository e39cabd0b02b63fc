#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

// Bytes that only grow, written and read as variable-length integers: a number takes one byte
// per seven bits it needs, so the small differences that fill a compact series take one to
// three. A deque grows without copying what it holds, so appending never moves the bytes
// written before.
using ByteStore = std::deque<std::uint8_t>;

void PutUnsigned(ByteStore& bytes, std::uint64_t value);
// Small magnitudes of either sign in few bytes (zigzag: 0, -1, 1, -2... as 0, 1, 2, 3...).
void PutSigned(ByteStore& bytes, std::int64_t value);
// The eight bytes of a double as they are, for what no shorter form reproduces.
void PutDouble(ByteStore& bytes, double value);

std::uint64_t ZigZag(std::int64_t value);
std::int64_t UnZigZag(std::uint64_t value);

// Reads what the Put functions wrote, from a byte offset on.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const ByteStore& bytes, std::size_t offset) : m_bytes(&bytes), m_offset(offset) {}

    std::uint64_t Unsigned();
    std::int64_t Signed() { return UnZigZag(Unsigned()); }
    double Double();
    std::uint8_t Byte() { return (*m_bytes)[m_offset++]; }

private:
    const ByteStore* m_bytes = nullptr;
    std::size_t m_offset = 0;
};
