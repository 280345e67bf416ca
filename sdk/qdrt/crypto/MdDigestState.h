#pragma once

// The running state of one MD4 or MD5 digest. The two digests share the block size, the initial
// chaining values, the padding and the length encoding (RFC 1320, RFC 1321); only the block function
// differs, so each digest hands its own in. Owns nothing outside itself; one thread at a time.

#include <cstddef>
#include <cstdint>

namespace kelcrypto {

class MdDigestState {
public:
    static constexpr size_t kBlockBytes = 64;
    static constexpr size_t kDigestBytes = 16;

    // Mixes one decoded 64-byte block (sixteen little-endian words) into the chaining values.
    using BlockFunction = void (*)(uint32_t (&chain)[4], const uint32_t (&words)[16]);

    explicit MdDigestState(BlockFunction blockFunction);
    ~MdDigestState();
    MdDigestState(const MdDigestState&) = delete;
    MdDigestState& operator=(const MdDigestState&) = delete;

    // Begins a new digest: count 0, the RFC's initial chaining values.
    void start();

    // Adds bytes: every complete block is mixed straight from the caller's bytes, a partial one waits.
    void add(const uint8_t* bytes, size_t count);

    // Pads (0x80, zeros, the bit count as 64 bits little-endian), writes the kDigestBytes digest
    // bytes and wipes the state, so no trace of the message stays behind.
    void finish(uint8_t* digest);

private:
    void _mixBlock(const uint8_t* block);
    void _wipe();

    BlockFunction _blockFunction;       // fixed at construction
    uint64_t _byteCount = 0;            // bytes added since start; the bit count wraps modulo 2^64
    uint32_t _chain[4] = {};            // chaining values
    uint8_t _buffer[kBlockBytes] = {};  // partial block: the first _byteCount % 64 bytes are valid
    uint32_t _words[16] = {};           // the decoded block handed to the block function
};

}  // namespace kelcrypto
