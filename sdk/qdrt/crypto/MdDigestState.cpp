/*
 * Computes an MD4- or MD5-style digest in steps. start loads the initial chain, add feeds bytes
 * through 64-byte blocks, and finish pads, mixes the last block or two and writes 16 bytes. Each
 * block is decoded into sixteen little-endian words and passed to the block function given at
 * construction, which alone updates the chain. The byte count both places buffered bytes and
 * supplies the encoded length. finish wipes everything, so each digest needs its own start.
 */
#include "qdrt/crypto/MdDigestState.h"

#include "qdrt/memory/QDSecureWipe.h"

#include <cstring>

namespace kelcrypto {

namespace {

// Initial chaining values shared by RFC 1320 and RFC 1321.
constexpr uint32_t kInitialChain[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Offset in the last block where the 64-bit length goes.
constexpr size_t kLengthOffset = 56;

uint32_t loadLittleEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void storeLittleEndian(uint32_t value, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

MdDigestState::MdDigestState(BlockFunction blockFunction) : _blockFunction(blockFunction) {}

MdDigestState::~MdDigestState() {
    _wipe();
}

void MdDigestState::start() {
    _wipe();
    std::memcpy(_chain, kInitialChain, sizeof(_chain));
}

void MdDigestState::add(const uint8_t* bytes, size_t count) {
    if (count == 0) {
        return;
    }
    // These are the bytes already waiting, read before the count grows: after 70 bytes in total,
    // 70 % 64 = 6 bytes wait.
    size_t buffered = static_cast<size_t>(_byteCount % kBlockBytes);
    _byteCount += count;

    if (buffered != 0) {
        size_t take = kBlockBytes - buffered;
        if (count < take) {
            std::memcpy(_buffer + buffered, bytes, count);
            return;
        }
        std::memcpy(_buffer + buffered, bytes, take);
        _mixBlock(_buffer);
        bytes += take;
        count -= take;
    }
    // Whole blocks are mixed straight from the caller's memory, and the fewer than 64 bytes left
    // over go to the buffer.
    for (; count >= kBlockBytes; bytes += kBlockBytes, count -= kBlockBytes) {
        _mixBlock(bytes);
    }
    if (count != 0) {
        std::memcpy(_buffer, bytes, count);
    }
}

void MdDigestState::finish(uint8_t* digest) {
    uint64_t bitCount = _byteCount << 3;
    size_t buffered = static_cast<size_t>(_byteCount % kBlockBytes);

    // buffered is at most 63, so 0x80 always fits. If buffered then passes 56 (for example 56
    // becomes 57), the length cannot fit. This block is then zero-filled and mixed, and the length
    // goes in a fresh block.
    _buffer[buffered++] = 0x80;
    if (buffered > kLengthOffset) {
        std::memset(_buffer + buffered, 0, kBlockBytes - buffered);
        _mixBlock(_buffer);
        buffered = 0;
    }
    std::memset(_buffer + buffered, 0, kLengthOffset - buffered);
    storeLittleEndian(static_cast<uint32_t>(bitCount), _buffer + kLengthOffset);
    storeLittleEndian(static_cast<uint32_t>(bitCount >> 32), _buffer + kLengthOffset + 4);
    _mixBlock(_buffer);

    for (int i = 0; i < 4; ++i) {
        storeLittleEndian(_chain[i], digest + 4 * i);
    }
    _wipe();
}

void MdDigestState::_mixBlock(const uint8_t* block) {
    for (int i = 0; i < 16; ++i) {
        _words[i] = loadLittleEndian(block + 4 * i);
    }
    _blockFunction(_chain, _words);
}

void MdDigestState::_wipe() {
    _byteCount = 0;
    qdSecureWipe(_chain, sizeof(_chain));
    qdSecureWipe(_buffer, sizeof(_buffer));
    qdSecureWipe(_words, sizeof(_words));
}

}  // namespace kelcrypto
