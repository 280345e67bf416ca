// Scanning bytes eight at a time, for loops that look for the first byte of some kind (a quote, a
// non-digit, a byte above 0x7F) in text that is mostly of no interest.
#pragma once

#include <cstdint>
#include <cstring>

// Moves p over the whole words of eight bytes before end in which marksOf (taking the word as read
// from memory) marks no byte, and true with p at the first marked byte of the first word that has
// one; marksOf must mark that byte's bits exactly, though bytes above it may be marked falsely.
// False with p before the last few bytes, or at a marked word where the byte order does not tell
// which byte comes first: the caller then goes on byte by byte.
template <typename Byte, typename MarksOf>
bool qdSkipUnmarkedWords(const Byte*& p, const Byte* end, MarksOf marksOf) {
    static_assert(sizeof(Byte) == 1, "scans bytes");
    while (end - p >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof(word));
        const uint64_t marks = marksOf(word);
        if (marks != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // The lowest byte of the number is the first in memory.
            p += __builtin_ctzll(marks) / 8;
            return true;
#else
            return false;
#endif
        }
        p += 8;
    }
    return false;
}
