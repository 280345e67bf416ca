// Runs one byte string through every UTF-8 decoding entry point, each on a heap copy of exactly the
// size it may read (so AddressSanitizer sees any overrun), and checks the invariants the callers rely
// on. Shared by the stress test and the fuzz target. Test-only.
#pragma once

#include "qdrt/strings/QDCharsetConversion.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace utf8exercise {

constexpr size_t kAll = SIZE_MAX;

// A heap array of exactly size elements, so that a write or read beyond it is caught.
template <typename T>
std::unique_ptr<T[]> exact(size_t size) {
    return std::unique_ptr<T[]>(new T[size == 0 ? 1 : size]);
}

inline std::string checkDecodeWalks(const uint8_t* text, size_t size) {
    for (size_t start = 0; start < size; ++start) {
        size_t position = start;
        bool valid = true;
        const uint32_t codePoint = qdUtf8Decode(text, size, position, valid);
        if (position <= start || position > size) {
            return "qdUtf8Decode moved outside the text";
        }
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return "qdUtf8Decode answered a value that is no character";
        }
    }
    return {};
}

// The text up to its first NUL converted to wide and back; the second pass must be exact.
inline std::string checkWideRoundTrip(const uint8_t* terminated) {
    const size_t units = qdUtf8ToWide(nullptr, terminated, kAll, true);
    auto wide = exact<wchar_t>(units);
    if (qdUtf8ToWide(wide.get(), terminated, units, true) != units || wide[units - 1] != 0) {
        return "qdUtf8ToWide wrote other than it measured";
    }
    for (size_t outSize = 1; outSize <= units; ++outSize) {
        auto part = exact<wchar_t>(outSize);
        const size_t written = qdUtf8ToWide(part.get(), terminated, outSize, true);
        if (written == 0 || written > outSize || part[written - 1] != 0 ||
            std::memcmp(part.get(), wide.get(), (written - 1) * sizeof(wchar_t)) != 0) {
            return "qdUtf8ToWide cut is not a prefix";
        }
    }

    const size_t bytes = qdWideToUtf8(nullptr, wide.get(), 0, true);
    auto utf8 = exact<uint8_t>(bytes);
    if (qdWideToUtf8(utf8.get(), wide.get(), bytes, true) != bytes || utf8[bytes - 1] != 0) {
        return "qdWideToUtf8 wrote other than it measured";
    }
    for (size_t position = 0; utf8[position] != 0;) {
        bool valid = true;
        qdUtf8Decode(utf8.get(), bytes, position, valid);
        if (!valid) {
            return "qdWideToUtf8 wrote malformed UTF-8";
        }
    }
    for (size_t outSize = 1; outSize <= bytes; ++outSize) {
        auto part = exact<uint8_t>(outSize);
        const size_t written = qdWideToUtf8(part.get(), wide.get(), outSize, true);
        if (written == 0 || written > outSize || part[written - 1] != 0 ||
            std::memcmp(part.get(), utf8.get(), written - 1) != 0) {
            return "qdWideToUtf8 cut is not a prefix";
        }
    }

    auto again = exact<wchar_t>(units);
    if (qdUtf8ToWide(again.get(), utf8.get(), units, true) != units ||
        std::memcmp(again.get(), wide.get(), units * sizeof(wchar_t)) != 0) {
        return "wide text does not survive a round trip";
    }
    return {};
}

inline std::string checkCharacterWalks(const uint8_t* text, size_t size, const uint8_t* terminated) {
    const size_t chars = qdUtf8CountChars(text, size, false);
    size_t previous = 0;
    for (size_t numChars = 0; numChars <= chars + 1; ++numChars) {
        const size_t plain = qdUtf8BytesForChars(text, numChars, size);
        const size_t withTerminator = qdUtf8BytesForCharsWithTerminator(text, numChars, size);
        if (plain < previous || (size > 0 && plain > size - 1) || (size > 0 && withTerminator > size - 1)) {
            return "qdUtf8BytesForChars left its limit";
        }
        previous = plain;
    }
    for (size_t position = 0; position <= size; ++position) {
        const size_t next = qdUtf8NextBoundary(text, position, size);
        if (size > 0 && (next > size - 1 || (position < size - 1 && next < position))) {
            return "qdUtf8NextBoundary left the text";
        }
    }
    for (size_t offset = 0; offset < size; ++offset) {
        if (qdUtf8SequenceLength(terminated + offset) > size - offset) {
            return "qdUtf8SequenceLength passed the terminator";
        }
    }
    return {};
}

// Every entry point on the given bytes; an empty answer when every invariant holds.
inline std::string exerciseUtf8(const uint8_t* data, size_t size) {
    auto text = exact<uint8_t>(size);
    std::memcpy(text.get(), data, size);
    auto terminated = exact<uint8_t>(size + 1);
    std::memcpy(terminated.get(), data, size);
    terminated[size] = 0;

    std::string failure = checkDecodeWalks(text.get(), size);
    if (failure.empty()) {
        failure = checkWideRoundTrip(terminated.get());
    }
    if (failure.empty()) {
        failure = checkCharacterWalks(text.get(), size, terminated.get());
    }
    return failure;
}

}  // namespace utf8exercise
