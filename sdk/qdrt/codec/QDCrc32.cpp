/*
 * Computes the frame CRC one byte at a time: makeTable holds the remainder of every byte value,
 * and qdCrc32 combines the low byte of the running value with the next input byte to index it.
 */
#include "qdrt/codec/QDCrc32.h"

#include <array>

namespace {

// 0x04C11DB7 with its bits reversed, for the least-significant-bit-first table.
constexpr uint32_t kReflectedPolynomial = 0xEDB88320;

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < table.size(); ++index) {
        uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit) {
            // Shifts one bit out per step, least significant first, folding in the polynomial when
            // that bit was 1.
            value = (value & 1) != 0 ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        }
        table[index] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

uint32_t qdCrc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        // The table entry replaces the byte that was shifted out.
        crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFF;
}
