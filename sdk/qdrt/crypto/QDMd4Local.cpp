/*
 * Supplies MD4's block function and its digest of "abc" to QDLocalMdHash, which does the padding,
 * buffering and self-test; create builds an object through createDigest.
 */
#include "qdrt/crypto/QDMd4Local.h"

namespace kelcrypto {

namespace {

// RFC 1320 appendix A.5: MD4 ("abc").
constexpr uint8_t kMd4AbcDigest[QDLocalMdHash::kDigestSizeBytes] = {
    0xa4, 0x48, 0x01, 0x7a, 0xaf, 0x21, 0xd8, 0x52, 0x5f, 0xc1, 0x0a, 0xe8, 0x7a, 0xa6, 0x72, 0x9d};

// bits is always between 3 and 19 here, so neither shift is by 32.
uint32_t md4RotateLeft(uint32_t value, unsigned bits) {
    return value << bits | value >> (32 - bits);
}

// Three rounds of sixteen steps; each round has its own mixing function, word order, shifts and
// additive constant.
void md4Block(uint32_t (&chain)[4], const uint32_t (&words)[16]) {
    // Indexed by round and by step % 4, so each round repeats its four shifts four times.
    static constexpr uint8_t kShifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    // Round 1 takes the words in order, round 2 column by column of a 4 by 4 grid, and round 3 in
    // bit-reversed order.
    static constexpr uint8_t kWordOrder[3][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                                  {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                                  {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}};
    static constexpr uint32_t kRoundConstants[3] = {0x00000000, 0x5a827999, 0x6ed9eba1};

    uint32_t a = chain[0];
    uint32_t b = chain[1];
    uint32_t c = chain[2];
    uint32_t d = chain[3];
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < 16; ++step) {
            uint32_t mix;
            if (round == 0) {
                // Picks each bit from c where b is set and from d where it is clear.
                mix = (b & c) | (~b & d);
            } else if (round == 1) {
                // Majority: a bit is set when at least two of b, c and d have it.
                mix = (b & c) | (b & d) | (c & d);
            } else {
                mix = b ^ c ^ d;
            }
            // All additions wrap modulo 2^32 as uint32_t arithmetic.
            uint32_t next = md4RotateLeft(a + mix + words[kWordOrder[round][step]] + kRoundConstants[round],
                                          kShifts[round][step % 4]);
            // The step's target rotates through a, d, c, b.
            a = d;
            d = c;
            c = b;
            b = next;
        }
    }
    // 48 steps are a multiple of 4, so a to d are back in their own roles when they are added into
    // the chain.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

}  // namespace

QDMd4Local::QDMd4Local() : QDLocalMdHash(md4Block, kMd4AbcDigest) {}

QDResult QDMd4Local::create(std::shared_ptr<IHash>& out) {
    return createDigest<QDMd4Local>(out);
}

}  // namespace kelcrypto
