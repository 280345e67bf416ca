// Character-set conversion between UTF-8, wide text and one-byte text.
//
// Stateless free functions, safe on any thread. Wide text is an array of 32-bit wchar_t elements
// holding UTF-16 code units (a character above U+FFFF is a high and a low surrogate); an element
// above 0xFFFF is taken as a whole code point. One-byte text ("Ascii") is Latin-1: each byte is its
// own code point. Malformed UTF-8 decodes as U+FFFD; wide units above 255 become '?' in one-byte text.
//
// The converting routines share one contract: they write into a caller's buffer of outSize units
// (bytes or wide elements), write only whole characters, add a terminator when asked, and return
// the units written including that terminator. A null output, or an outSize of 0 or all ones, writes
// nothing and returns the size the conversion needs (the measuring form). A null input returns 0.
// None of them allocates or fails.
#pragma once

#include <cstddef>
#include <cstdint>

// U+FFFD, what every undecodable sequence and lone surrogate turns into.
constexpr uint32_t kQDReplacementChar = 0xFFFD;

// Decodes the character at text[position] and moves position past the bytes it took. limit is the
// number of bytes readable at text (all ones: up to the NUL); position must be below it. valid turns
// false only for a stray continuation byte, 0xFE, 0xFF and a sequence cut short; overlong forms,
// surrogates and values above U+10FFFF decode as U+FFFD with the whole sequence taken and valid true.
uint32_t qdUtf8Decode(const uint8_t* text, size_t limit, size_t& position, bool& valid);

// UTF-16 units of the text up to numBytes bytes or its NUL (a character above U+FFFF counts 2),
// plus 1 when terminator is set. 0 for a null text.
size_t qdUtf8CountChars(const uint8_t* text, size_t numBytes, bool terminator);

// UTF-8 to wide text. In the measuring form outSize limits the bytes read (0: none, all ones: all).
size_t qdUtf8ToWide(wchar_t* out, const uint8_t* text, size_t outSize, bool terminator);

// UTF-8 bytes the wide text needs, plus 1 when terminator is set. 0 for a null text.
size_t qdUtf8LengthOfWide(const wchar_t* text, bool terminator);

// Wide text to UTF-8; lone surrogates and elements that are no code point become U+FFFD.
size_t qdWideToUtf8(uint8_t* out, const wchar_t* text, size_t outSize, bool terminator);

// Bytes taken by the first numChars characters (each counts 1, also above U+FFFF), never reaching
// index limit - 1 and never splitting a character; stops at a NUL.
size_t qdUtf8BytesForChars(const uint8_t* text, size_t numChars, size_t limit);

// As qdUtf8BytesForChars, but when the text ends first a terminator byte is counted too, as long
// as it stays below limit.
size_t qdUtf8BytesForCharsWithTerminator(const uint8_t* text, size_t numChars, size_t limit);

// Bytes of the first character when it decodes as valid (see qdUtf8Decode), else 0.
size_t qdUtf8SequenceLength(const uint8_t* text);

// The offset just after the character at position, or position itself when that character ends
// beyond size - 1. size counts every byte readable at text, the terminator's place at size - 1
// included: that byte is read to learn whether the character goes on. size - 1 for a position at or
// beyond it; 0 for a null text or a size of 0.
size_t qdUtf8NextBoundary(const uint8_t* text, size_t position, size_t size);

// Elements before the terminating 0, plus 1 when terminator is set. 0 for a null text.
size_t qdWideLength(const wchar_t* text, bool terminator);

// Wide to one-byte text, units of 256 or more becoming '?'. With terminator the last copied
// position holds the NUL, so a cut text loses its last character to it.
size_t qdWideToAscii(char* out, const wchar_t* text, size_t outSize, bool terminator);

// Bytes before the NUL, plus 1 when terminator is set. 0 for a null text.
size_t qdAsciiLength(const char* text, bool terminator);

// One-byte to wide text, each byte its own code point; cut as qdWideToAscii.
size_t qdAsciiToWide(wchar_t* out, const char* text, size_t outSize, bool terminator);
