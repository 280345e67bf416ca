/*
 * Checks the conversion routines with gtest against worked byte sequences: a decode table,
 * counting, both directions between UTF-8 and wide text, the byte and boundary helpers, and the
 * one-byte conversions. Most tests call a routine in both forms: measuring with a null output,
 * then converting into a small buffer pre-filled with 1s, so untouched elements show where writing
 * stopped. The last test chains the forms the way callers use them: measure, allocate exactly that
 * many units, convert.
 */
#include "qdrt/strings/QDCharsetConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The all-ones size: no byte limit for the readers, the whole text for the measuring form.
constexpr size_t kAll = SIZE_MAX;

// The UTF-8 routines take unsigned bytes; this casts the char literals the tests write.
const uint8_t* bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

// One decode expectation: the input bytes, the code point returned, the position after the call
// (the bytes taken) and the valid flag.
struct DecodeCase {
    std::vector<uint8_t> input;
    uint32_t codePoint;
    size_t position;
    bool valid;
};

TEST(QDCharsetConversion, DecodeTable) {
    // 0xC3 then 0x41 takes only the lead byte, leaving 'A' for the next call, while the overlong
    // and out-of-range rows take their whole sequence and stay valid; a run of continuation bytes
    // is taken as one stray character.
    const DecodeCase cases[] = {
        {{0x41}, 0x41, 1, true},
        {{0xC3, 0xA9}, 0xE9, 2, true},
        {{0xC3, 0x41}, 0xFFFD, 1, false},
        {{0xC0, 0x80}, 0xFFFD, 2, true},                                // overlong NUL
        {{0xE0, 0x80, 0xAF}, 0xFFFD, 3, true},                          // overlong '/'
        {{0xED, 0xA0, 0x80}, 0xFFFD, 3, true},                          // encoded surrogate
        {{0xE2, 0x82, 0xAC}, 0x20AC, 3, true},                          // euro sign
        {{0xE2, 0x82}, 0xFFFD, 2, false},                               // cut short, bytes taken stay taken
        {{0xF4, 0x90, 0x80, 0x80}, 0xFFFD, 4, true},                    // above U+10FFFF
        {{0xF0, 0x8F, 0xBF, 0xBF}, 0xFFFD, 4, true},                    // overlong U+FFFF
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4, true},                   // grinning face
        {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4, true},                  // last code point
        {{0xF0, 0x9F, 0x98, 0x41}, 0xFFFD, 3, false},                   // third continuation missing
        {{0x80, 0x80, 0x41}, 0xFFFD, 2, false},                         // stray run taken as one
        {{0xFE, 0x80, 0x41}, 0xFFFD, 2, false},                         // impossible byte
        {{0xFF}, 0xFFFD, 1, false},                                     //
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0xFFFD, 5, true},              // five-byte form
        {{0xF8, 0x88, 0x41}, 0xFFFD, 2, false},                         // five-byte form cut short
        {{0xF8, 0x80, 0x80, 0x80}, 0xFFFD, 4, false},                   // five-byte form cut at the end
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x80}, 0xFFFD, 6, true},  // six bytes; the seventh is stray
        {{0xFC, 0x84, 0x80, 0x80, 0x80}, 0xFFFD, 5, false},             // six-byte form cut at the end
        {{0xFD, 0x41}, 0xFFFD, 1, false},                               // six-byte form cut short
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        std::vector<uint8_t> text = c.input;
        // The trailing 0 lets the kAll limit stop at a NUL, and it is what cuts the short rows:
        // {0xE2, 0x82} ends at position 2 because the NUL is no continuation byte.
        text.push_back(0);
        size_t position = 0;
        // Starting from the opposite of the expected flag makes the check fail unless qdUtf8Decode
        // writes valid in both directions.
        bool valid = !c.valid;
        EXPECT_EQ(qdUtf8Decode(text.data(), kAll, position, valid), c.codePoint);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST(QDCharsetConversion, DecodeStopsAtLimit) {
    const uint8_t text[] = {0xC3, 0xA9};
    size_t position = 0;
    bool valid = true;
    // With limit 1 the lead byte 0xC3 has no readable continuation, so the limit acts like a
    // terminator: one byte taken, U+FFFD, invalid.
    EXPECT_EQ(qdUtf8Decode(text, 1, position, valid), 0xFFFDu);
    EXPECT_EQ(position, 1u);
    EXPECT_FALSE(valid);

    const uint8_t stray[] = {0x80, 0x80, 0x80};
    position = 0;
    // A stray run of continuation bytes is taken only up to the limit: 2 of the 3 bytes.
    EXPECT_EQ(qdUtf8Decode(stray, 2, position, valid), 0xFFFDu);
    EXPECT_EQ(position, 2u);
}

TEST(QDCharsetConversion, CountChars) {
    // U+1F600 needs a surrogate pair, so it counts 2 units, and 3 with the terminator.
    EXPECT_EQ(qdUtf8CountChars(bytes("\xF0\x9F\x98\x80"), kAll, false), 2u);
    EXPECT_EQ(qdUtf8CountChars(bytes("\xF0\x9F\x98\x80"), kAll, true), 3u);
    EXPECT_EQ(qdUtf8CountChars(bytes("a\xC3\xA9"), kAll, false), 2u);
    EXPECT_EQ(qdUtf8CountChars(bytes("a\xC3\xA9"), 2, false), 2u);  // the cut character counts as U+FFFD
    EXPECT_EQ(qdUtf8CountChars(bytes("abc"), 0, true), 1u);
    EXPECT_EQ(qdUtf8CountChars(nullptr, kAll, true), 0u);
}

// U+1F600 splits as 0x1F600 - 0x10000 = 0xF600; high unit 0xD800 + (0xF600 >> 10) = 0xD83D, low
// unit 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
TEST(QDCharsetConversion, Utf8ToWideWritesSurrogatePairsWhole) {
    const uint8_t* face = bytes("\xF0\x9F\x98\x80");
    wchar_t out[4] = {1, 1, 1, 1};
    // Two elements hold the pair but not the terminator as well, and a pair is never split, so
    // only the terminator is written.
    EXPECT_EQ(qdUtf8ToWide(out, face, 2, true), 1u);
    EXPECT_EQ(out[0], 0);

    EXPECT_EQ(qdUtf8ToWide(out, face, 3, true), 3u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0);

    EXPECT_EQ(qdUtf8ToWide(nullptr, face, kAll, true), 3u);
    EXPECT_EQ(qdUtf8ToWide(out, bytes(""), 4, true), 1u);
    EXPECT_EQ(qdUtf8ToWide(out, nullptr, 4, true), 0u);
}

TEST(QDCharsetConversion, Utf8ToWideStopsWhenFull) {
    wchar_t out[3] = {1, 1, 1};
    // Two elements take 'a' and U+00E9 without a terminator; out[2] keeps its 1, so nothing is
    // written past outSize.
    EXPECT_EQ(qdUtf8ToWide(out, bytes("a\xC3\xA9z"), 2, false), 2u);
    EXPECT_EQ(out[0], L'a');
    EXPECT_EQ(out[1], 0xE9);
    EXPECT_EQ(out[2], 1);
    // The measuring form reads its size as a byte limit of the input.
    EXPECT_EQ(qdUtf8ToWide(nullptr, bytes("a\xC3\xA9z"), 3, false), 2u);
    EXPECT_EQ(qdUtf8ToWide(nullptr, bytes("abc"), 0, true), 1u);
}

TEST(QDCharsetConversion, WideToUtf8) {
    struct Case {
        std::vector<wchar_t> units;
        std::string utf8;
    };
    const Case cases[] = {
        {{0x61, 0xE9}, "a\xC3\xA9"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDC00}, "\xEF\xBF\xBD"},  // lone low surrogate
        {{0xD83D, 0x41},
         "\xEF\xBF\xBD"
         "A"},                            // high surrogate without its partner
        {{0x1F600}, "\xF0\x9F\x98\x80"},  // a whole code point in one element
        {{0x110000}, "\xEF\xBF\xBD"},     // no code point
        {{-5}, "\xEF\xBF\xBD"},
    };
    // Each case is checked three ways: the length helper and the measuring form must both give the
    // encoded size plus 1 for the terminator, and the conversion must write exactly those bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        std::vector<wchar_t> text = c.units;
        text.push_back(0);
        EXPECT_EQ(qdUtf8LengthOfWide(text.data(), true), c.utf8.size() + 1);
        EXPECT_EQ(qdWideToUtf8(nullptr, text.data(), 0, true), c.utf8.size() + 1);
        uint8_t out[16];
        ASSERT_EQ(qdWideToUtf8(out, text.data(), sizeof out, true), c.utf8.size() + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), c.utf8);
    }
}

TEST(QDCharsetConversion, WideToUtf8WritesWholeCharactersOnly) {
    const wchar_t text[] = {0x61, 0xE9, 0};
    uint8_t out[4] = {1, 1, 1, 1};
    // 'a' (1 byte), U+00E9 (2 bytes) and the terminator need 4 bytes; with 3 the two-byte
    // character is dropped whole and the terminator follows 'a'.
    EXPECT_EQ(qdWideToUtf8(out, text, 3, true), 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(qdWideToUtf8(out, text, 3, false), 3u);
    EXPECT_EQ(qdWideToUtf8(out, text, 1, true), 1u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(qdWideToUtf8(out, L"", 4, false), 0u);
    EXPECT_EQ(qdWideToUtf8(out, nullptr, 4, true), 0u);
}

TEST(QDCharsetConversion, BytesForChars) {
    // U+00E9 takes 2 bytes, so one character ends before 'b'.
    EXPECT_EQ(qdUtf8BytesForChars(bytes("\xC3\xA9"
                                        "b"),
                                  1, kAll),
              2u);
    EXPECT_EQ(qdUtf8BytesForChars(bytes("\xF0\x9F\x98\x80z"), 1, kAll), 4u);  // one character, not two
    EXPECT_EQ(qdUtf8BytesForChars(bytes("abc"), 0, kAll), 0u);
    EXPECT_EQ(qdUtf8BytesForChars(bytes("abc"), 10, kAll), 3u);
    EXPECT_EQ(qdUtf8BytesForChars(bytes("a\xC3\xA9"), 10, 3),
              1u);  // the two-byte character would reach limit - 1
    EXPECT_EQ(qdUtf8BytesForChars(bytes("abc"), 10, 0), 0u);

    // The text ends before 10 characters, so the terminator byte is added: 3 + 1.
    EXPECT_EQ(qdUtf8BytesForCharsWithTerminator(bytes("abc"), 10, kAll), 4u);
    EXPECT_EQ(qdUtf8BytesForCharsWithTerminator(bytes("abc"), 2, kAll), 2u);
    EXPECT_EQ(qdUtf8BytesForCharsWithTerminator(bytes("abcdef"), 10, 4), 3u);  // no room for a terminator
    // The limit stops the count after 'a', as in the plain form above; the terminator byte then
    // makes 2, still below the limit 3.
    EXPECT_EQ(qdUtf8BytesForCharsWithTerminator(bytes("a\xC3\xA9"), 10, 3), 2u);
}

TEST(QDCharsetConversion, SequenceLength) {
    EXPECT_EQ(qdUtf8SequenceLength(bytes("\xE2\x82\xAC")), 3u);
    EXPECT_EQ(qdUtf8SequenceLength(bytes("\xC0\x80")), 2u);  // overlong, but not flagged invalid
    EXPECT_EQ(qdUtf8SequenceLength(bytes("\xE2\x82")), 0u);
    EXPECT_EQ(qdUtf8SequenceLength(bytes("\x80")), 0u);
    EXPECT_EQ(qdUtf8SequenceLength(nullptr), 0u);
}

TEST(QDCharsetConversion, NextBoundary) {
    // The text is 'a', the 3-byte euro sign and 'b' at offsets 0, 1 to 3 and 4; size 6 covers
    // those 5 bytes and the terminator at 5.
    const uint8_t* text = bytes(
        "a\xE2\x82\xAC"
        "b");
    EXPECT_EQ(qdUtf8NextBoundary(text, 0, 6), 1u);
    EXPECT_EQ(qdUtf8NextBoundary(text, 1, 6), 4u);
    EXPECT_EQ(qdUtf8NextBoundary(text, 2, 6), 4u);  // inside the character: a stray run to its end
    EXPECT_EQ(qdUtf8NextBoundary(text, 1, 4), 1u);  // would end beyond size - 1
    EXPECT_EQ(qdUtf8NextBoundary(text, 5, 6), 5u);
    EXPECT_EQ(qdUtf8NextBoundary(text, 9, 6), 5u);
    // An embedded NUL at position 2, below size - 1 = 4, does not move the boundary: the result is
    // its own position.
    EXPECT_EQ(qdUtf8NextBoundary(bytes("ab\0c"), 2, 5), 2u);
    EXPECT_EQ(qdUtf8NextBoundary(bytes("a\xE2\x82"), 1, 4), 3u);  // cut short by the terminator: ends there
    EXPECT_EQ(qdUtf8NextBoundary(text, 0, 0), 0u);
    EXPECT_EQ(qdUtf8NextBoundary(nullptr, 0, 6), 0u);
}

TEST(QDCharsetConversion, WideAndAsciiLengths) {
    EXPECT_EQ(qdWideLength(L"abc", false), 3u);
    EXPECT_EQ(qdWideLength(L"abc", true), 4u);
    EXPECT_EQ(qdWideLength(nullptr, true), 0u);
    EXPECT_EQ(qdAsciiLength("abc", true), 4u);
    EXPECT_EQ(qdAsciiLength(nullptr, true), 0u);
}

TEST(QDCharsetConversion, WideToAsciiCutsIntoTheTerminator) {
    const wchar_t text[] = {0x41, 0x20AC, 0};
    char out[4] = {1, 1, 1, 1};
    EXPECT_EQ(qdWideToAscii(nullptr, text, 0, true), 3u);
    // Three bytes fit 'A', '?' for U+20AC and the NUL.
    EXPECT_EQ(qdWideToAscii(out, text, 3, true), 3u);
    EXPECT_EQ(std::string(out, 3), std::string("A?\0", 3));
    // With 2 bytes the NUL takes the last position, so '?' is lost.
    EXPECT_EQ(qdWideToAscii(out, text, 2, true), 2u);
    EXPECT_EQ(std::string(out, 2), std::string("A\0", 2));
    EXPECT_EQ(qdWideToAscii(out, text, 4, false), 2u);
    const wchar_t latin1[] = {0xFF, 0x100, 0};
    // 0xFF is Latin-1 and kept as the byte 0xFF; 0x100 is the first element replaced by '?'.
    EXPECT_EQ(qdWideToAscii(out, latin1, 4, true), 3u);
    EXPECT_EQ(std::string(out), "\xFF?");
}

TEST(QDCharsetConversion, AsciiToWideTakesBytesAsCodePoints) {
    wchar_t out[4] = {1, 1, 1, 1};
    // The bytes 0xFC and 0xE9 become code points of the same value; no UTF-8 decoding takes place.
    EXPECT_EQ(qdAsciiToWide(nullptr, "\xFC\xE9", kAll, true), 3u);
    EXPECT_EQ(qdAsciiToWide(out, "\xFC\xE9", 4, true), 3u);
    EXPECT_EQ(out[0], 0xFC);
    EXPECT_EQ(out[1], 0xE9);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(qdAsciiToWide(out, "abc", 2, true), 2u);
    EXPECT_EQ(out[0], L'a');
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(qdAsciiToWide(out, nullptr, 4, true), 0u);
}

TEST(QDCharsetConversion, RoundTripThroughWide) {
    const char* texts[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", ""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Each vector is sized from the measuring form exactly, terminator included; the asserts
        // show the converting form fills precisely that many units, and the empty text still takes
        // 1.
        const size_t units = qdUtf8ToWide(nullptr, bytes(text), kAll, true);
        std::vector<wchar_t> wide(units);
        ASSERT_EQ(qdUtf8ToWide(wide.data(), bytes(text), wide.size(), true), units);
        const size_t size = qdWideToUtf8(nullptr, wide.data(), 0, true);
        std::vector<uint8_t> utf8(size);
        ASSERT_EQ(qdWideToUtf8(utf8.data(), wide.data(), utf8.size(), true), size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(utf8.data())), text);
    }
}

}  // namespace
