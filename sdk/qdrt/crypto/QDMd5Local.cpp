/*
 * Supplies MD5's block function and its digest of "abc" to QDLocalMdHash, which handles padding,
 * buffering and the self-test; create builds an object through createDigest.
 */
#include "qdrt/crypto/QDMd5Local.h"

namespace kelcrypto {

namespace {

// RFC 1321 appendix A.5: MD5 ("abc").
constexpr uint8_t kMd5AbcDigest[QDLocalMdHash::kDigestSizeBytes] = {
    0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

// bits is always between 4 and 23 here, so neither shift is by 32.
uint32_t md5RotateLeft(uint32_t value, unsigned bits) {
    return value << bits | value >> (32 - bits);
}

// Four rounds of sixteen steps; the additive constants are the integer parts of 2^32 * |sin(i + 1)|.
void md5Block(uint32_t (&chain)[4], const uint32_t (&words)[16]) {
    static constexpr uint32_t kSineTable[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // One row per round, indexed by step % 4.
    static constexpr uint8_t kShifts[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

    uint32_t a = chain[0];
    uint32_t b = chain[1];
    uint32_t c = chain[2];
    uint32_t d = chain[3];
    // The round is step / 16, and each round picks its own mix and word index.
    for (int step = 0; step < 64; ++step) {
        int round = step / 16;
        uint32_t mix;
        int word;
        if (round == 0) {
            // Picks each bit from c where b is set and from d where it is clear.
            mix = (b & c) | (~b & d);
            word = step;
        } else if (round == 1) {
            // The same kind of selection, but steered by d: the bit comes from b where d is set
            // and from c where d is clear.
            mix = (b & d) | (c & ~d);
            // Step 16 gives word 81 % 16 = 1, and step 17 gives 86 % 16 = 6.
            word = (5 * step + 1) % 16;
        } else if (round == 2) {
            mix = b ^ c ^ d;
            // Step 32 gives word 101 % 16 = 5, and step 33 gives 104 % 16 = 8.
            word = (3 * step + 5) % 16;
        } else {
            mix = c ^ (b | ~d);
            // Step 48 gives word 336 % 16 = 0, and step 49 gives 343 % 16 = 7.
            word = (7 * step) % 16;
        }
        // Unlike in MD4, the rotated sum is added to b; all additions wrap modulo 2^32.
        uint32_t next = b + md5RotateLeft(a + mix + kSineTable[step] + words[word], kShifts[round][step % 4]);
        // The step's target rotates through a, d, c, b.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // 64 steps are a multiple of 4, so a to d are back in their own roles before they are added
    // into the chain.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

}  // namespace

QDMd5Local::QDMd5Local() : QDLocalMdHash(md5Block, kMd5AbcDigest) {}

QDResult QDMd5Local::create(std::shared_ptr<IHash>& out) {
    return createDigest<QDMd5Local>(out);
}

}  // namespace kelcrypto
