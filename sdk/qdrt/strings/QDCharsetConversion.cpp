#include "qdrt/strings/QDCharsetConversion.h"

#include <algorithm>
#include <cstring>

namespace {

// A size of all ones: no limit.
constexpr size_t kNoLimit = SIZE_MAX;

constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;

bool isMeasuring(const void* out, size_t outSize) {
    return out == nullptr || outSize == 0 || outSize == kNoLimit;
}

bool isSurrogate(uint32_t value) {
    return value >= kHighSurrogateFirst && value <= kLowSurrogateLast;
}

// Takes the continuation byte at position when it lies within the limit, adding its 6 bits to value.
bool takeContinuation(const uint8_t* text, size_t limit, size_t& position, uint32_t& value) {
    if (position >= limit || (text[position] & 0xC0) != 0x80) {
        return false;
    }
    value = (value << 6) | (text[position] & 0x3F);
    ++position;
    return true;
}

// Takes up to count continuation bytes; false when one is missing (those taken stay taken).
bool takeContinuations(const uint8_t* text, size_t limit, size_t& position, uint32_t& value, int count) {
    for (int i = 0; i < count; ++i) {
        if (!takeContinuation(text, limit, position, value)) {
            return false;
        }
    }
    return true;
}

// The character at text[index] of wide text: a high surrogate followed by a low one combines into
// one code point (index moves past both); a lone surrogate, or an element that is no code point
// (negative, above U+10FFFF), reads as U+FFFD. Elements above 0xFFFF are whole code points.
uint32_t readWideChar(const wchar_t* text, size_t& index) {
    const uint32_t unit = static_cast<uint32_t>(text[index++]);
    if (unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast) {
        const uint32_t low = static_cast<uint32_t>(text[index]);
        if (low >= kLowSurrogateFirst && low <= kLowSurrogateLast) {
            ++index;
            return kFirstSupplementary + ((unit & 0x3FF) << 10) + (low & 0x3FF);
        }
        return kQDReplacementChar;
    }
    if (isSurrogate(unit) || unit > kLastCodePoint) {
        return kQDReplacementChar;
    }
    return unit;
}

// Writes the UTF-8 form of a code point (at most U+10FFFF) into out; returns its byte count.
size_t encodeUtf8(uint32_t codePoint, uint8_t (&out)[4]) {
    if (codePoint < 0x80) {
        out[0] = static_cast<uint8_t>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < kFirstSupplementary) {
        out[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    return 4;
}

size_t utf8Size(uint32_t codePoint) {
    if (codePoint < 0x80) {
        return 1;
    }
    if (codePoint < 0x800) {
        return 2;
    }
    return codePoint < kFirstSupplementary ? 3 : 4;
}

// True when a sequence of length bytes, decoded with that valid flag, would decode the same with
// more bytes behind it. Continuation bytes join a stray run, 0xFE or 0xFF and a sequence cut short
// (all not valid), and a five- or six-byte form until it is complete.
bool isFinished(const uint8_t* sequence, size_t length, bool valid) {
    if (!valid) {
        return false;
    }
    if (sequence[0] >= 0xF8 && sequence[0] <= 0xFB) {
        return length == 5;
    }
    if (sequence[0] == 0xFC || sequence[0] == 0xFD) {
        return length == 6;
    }
    return true;
}

// Walks whole characters that end before index limit - 1, at most numChars of them, stopping at a
// NUL. Returns the bytes taken; stopped tells whether the walk ended before numChars characters.
size_t walkChars(const uint8_t* text, size_t numChars, size_t limit, bool& stopped) {
    stopped = false;
    if (text == nullptr || numChars == 0) {
        return 0;
    }
    stopped = true;
    if (limit == 0) {
        return 0;
    }
    const size_t end = limit - 1;
    size_t position = 0;
    size_t count = 0;
    while (position < end && text[position] != 0) {
        size_t next = position;
        bool valid = true;
        // Bytes from index end on are not the caller's to read: decode within the range, and take
        // a sequence that runs up to its end unfinished as one that goes on beyond it.
        qdUtf8Decode(text, end, next, valid);
        if (next == end && !isFinished(text + position, next - position, valid)) {
            break;
        }
        position = next;
        if (++count == numChars) {
            stopped = false;
            break;
        }
    }
    return position;
}

template <typename From, typename To, typename Map>
size_t copyCut(To* out, const From* text, size_t needed, size_t outSize, bool terminator, Map map) {
    if (isMeasuring(out, outSize)) {
        return needed;
    }
    const size_t count = std::min(needed, outSize);
    for (size_t i = 0; i < count; ++i) {
        out[i] = map(text[i]);
    }
    if (terminator && count > 0) {
        out[count - 1] = 0;
    }
    return count;
}

}  // namespace

uint32_t qdUtf8Decode(const uint8_t* text, size_t limit, size_t& position, bool& valid) {
    valid = true;
    const uint8_t lead = text[position++];
    if (lead < 0x80) {
        return lead;
    }
    uint32_t value = 0;
    if (lead < 0xC0 || lead >= 0xFE) {
        while (takeContinuation(text, limit, position, value)) {
        }
        valid = false;
        return kQDReplacementChar;
    }
    if (lead < 0xE0) {
        value = lead & 0x1F;
        if (!takeContinuations(text, limit, position, value, 1)) {
            valid = false;
            return kQDReplacementChar;
        }
        return value < 0x80 ? kQDReplacementChar : value;
    }
    if (lead < 0xF0) {
        value = lead & 0x0F;
        if (!takeContinuations(text, limit, position, value, 2)) {
            valid = false;
            return kQDReplacementChar;
        }
        return value <= 0x7FF || isSurrogate(value) ? kQDReplacementChar : value;
    }
    if (lead < 0xF8) {
        value = lead & 0x07;
        if (!takeContinuations(text, limit, position, value, 3)) {
            valid = false;
            return kQDReplacementChar;
        }
        return value < kFirstSupplementary || value > kLastCodePoint ? kQDReplacementChar : value;
    }
    // Five- and six-byte forms never encode a code point: their bytes are taken as one character, valid
    // only when none is missing.
    valid = takeContinuations(text, limit, position, value, lead < 0xFC ? 4 : 5);
    return kQDReplacementChar;
}

size_t qdUtf8CountChars(const uint8_t* text, size_t numBytes, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    size_t count = 0;
    size_t position = 0;
    while (position < numBytes && text[position] != 0) {
        bool valid = true;
        count += qdUtf8Decode(text, numBytes, position, valid) >= kFirstSupplementary ? 2 : 1;
    }
    return count + (terminator ? 1 : 0);
}

size_t qdUtf8ToWide(wchar_t* out, const uint8_t* text, size_t outSize, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    if (isMeasuring(out, outSize)) {
        return qdUtf8CountChars(text, outSize, terminator);
    }
    const size_t room = outSize - (terminator ? 1 : 0);
    size_t written = 0;
    size_t position = 0;
    while (written < room && text[position] != 0) {
        bool valid = true;
        const uint32_t codePoint = qdUtf8Decode(text, kNoLimit, position, valid);
        if (codePoint >= kFirstSupplementary) {
            if (room - written < 2) {
                break;
            }
            const uint32_t offset = codePoint - kFirstSupplementary;
            out[written++] = static_cast<wchar_t>(kHighSurrogateFirst + (offset >> 10));
            out[written++] = static_cast<wchar_t>(kLowSurrogateFirst + (offset & 0x3FF));
        } else {
            out[written++] = static_cast<wchar_t>(codePoint);
        }
    }
    if (terminator) {
        out[written++] = 0;
    }
    return written;
}

size_t qdUtf8LengthOfWide(const wchar_t* text, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    size_t bytes = 0;
    size_t index = 0;
    while (text[index] != 0) {
        bytes += utf8Size(readWideChar(text, index));
    }
    return bytes + (terminator ? 1 : 0);
}

size_t qdWideToUtf8(uint8_t* out, const wchar_t* text, size_t outSize, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    if (isMeasuring(out, outSize)) {
        return qdUtf8LengthOfWide(text, terminator);
    }
    const size_t room = outSize - (terminator ? 1 : 0);
    size_t written = 0;
    size_t index = 0;
    while (text[index] != 0) {
        size_t next = index;
        uint8_t bytes[4];
        const size_t count = encodeUtf8(readWideChar(text, next), bytes);
        if (count > room - written) {
            break;
        }
        std::memcpy(out + written, bytes, count);
        written += count;
        index = next;
    }
    if (terminator) {
        out[written++] = 0;
    }
    return written;
}

size_t qdUtf8BytesForChars(const uint8_t* text, size_t numChars, size_t limit) {
    bool stopped = false;
    return walkChars(text, numChars, limit, stopped);
}

size_t qdUtf8BytesForCharsWithTerminator(const uint8_t* text, size_t numChars, size_t limit) {
    bool stopped = false;
    const size_t position = walkChars(text, numChars, limit, stopped);
    return stopped && position + 1 < limit ? position + 1 : position;
}

size_t qdUtf8SequenceLength(const uint8_t* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t position = 0;
    bool valid = true;
    qdUtf8Decode(text, kNoLimit, position, valid);
    return valid ? position : 0;
}

size_t qdUtf8NextBoundary(const uint8_t* text, size_t position, size_t size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    if (position >= size - 1) {
        return size - 1;
    }
    if (text[position] == 0) {
        return position;
    }
    size_t next = position;
    bool valid = true;
    qdUtf8Decode(text, size, next, valid);
    return next > size - 1 ? position : next;
}

size_t qdWideLength(const wchar_t* text, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length + (terminator ? 1 : 0);
}

size_t qdWideToAscii(char* out, const wchar_t* text, size_t outSize, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    return copyCut(out, text, qdWideLength(text, terminator), outSize, terminator, [](wchar_t unit) {
        return static_cast<uint32_t>(unit) < 256 ? static_cast<char>(unit) : '?';
    });
}

size_t qdAsciiLength(const char* text, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    return std::strlen(text) + (terminator ? 1 : 0);
}

size_t qdAsciiToWide(wchar_t* out, const char* text, size_t outSize, bool terminator) {
    if (text == nullptr) {
        return 0;
    }
    return copyCut(out, text, qdAsciiLength(text, terminator), outSize, terminator,
                   [](char byte) { return static_cast<wchar_t>(static_cast<unsigned char>(byte)); });
}
