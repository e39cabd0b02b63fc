/*
 * Packs numbers into bytes, low bits first, and reads them back. The bytes carry no types, so a
 * reader must ask for the same kinds in the same order as they were written.
 */
#include "engine/ByteStream.h"

#include <bit>

void PutUnsigned(ByteStore& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        // The top bit says that more bytes follow: 300 is written as 0xAC, 0x02.
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t ZigZag(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    // A negative value has its shifted bits inverted, so -2 becomes 3.
    return (bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0);
}

std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

void PutSigned(ByteStore& bytes, std::int64_t value) {
    PutUnsigned(bytes, ZigZag(value));
}

void PutDouble(ByteStore& bytes, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int n = 0; n < 8; ++n, bits >>= 8)
        bytes.push_back(static_cast<std::uint8_t>(bits));
}

std::uint64_t ByteReader::Unsigned() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = Byte();
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        // Stopping at shift 63, the tenth byte, keeps the shift below the 64 bits of the value.
        if (byte < 0x80 || shift >= 63)
            return value;
    }
}

double ByteReader::Double() {
    std::uint64_t bits = 0;
    for (int n = 0; n < 8; ++n)
        bits |= static_cast<std::uint64_t>(Byte()) << (8 * n);
    return std::bit_cast<double>(bits);
}
