// Runs one byte string through every UTF-8 decoding entry point, each on a heap copy of exactly the
// size it may read (so AddressSanitizer sees any overrun), and checks the invariants the callers rely
// on. Shared by the stress test and the fuzz target. Test-only.
#pragma once

#include "qdrt/strings/QDCharsetConversion.h"
#include "qdrt/strings/QDString.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace utf8exercise {

// Stands for no limit. It is the output size when only measuring, and the text size where the
// terminator alone must end a walk.
constexpr size_t kAll = SIZE_MAX;

// A heap array of exactly size elements, so that a write or read beyond it is caught.
template <typename T>
std::unique_ptr<T[]> exact(size_t size) {
    // A request for zero elements still allocates one, so that an empty text has a buffer to point
    // at.
    return std::unique_ptr<T[]>(new T[size == 0 ? 1 : size]);
}

// Decodes from every byte offset, including offsets inside a sequence. Each call must advance at
// least one byte, so a walk cannot stall, and must not pass size. Each answer must be a scalar
// value: at most 0x10FFFF and no surrogate.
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
    // With no output the call only measures. The count includes the terminator, so it is at least
    // 1.
    const size_t units = qdUtf8ToWide(nullptr, terminated, kAll, true);
    auto wide = exact<wchar_t>(units);
    if (qdUtf8ToWide(wide.get(), terminated, units, true) != units || wide[units - 1] != 0) {
        return "qdUtf8ToWide wrote other than it measured";
    }
    // Every shorter buffer must get a terminated prefix of the full conversion. For example, 4
    // units for "a", "é" and U+1F600 hold "a", "é" and the terminator: 3 units, with no half of
    // the surrogate pair.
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
    // The UTF-8 made from wide text must decode with no malformed sequence, because lone
    // surrogates become U+FFFD.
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

    // The first pass may replace malformed input, but its output is well formed. Converting it
    // again must give the same units exactly.
    auto again = exact<wchar_t>(units);
    if (qdUtf8ToWide(again.get(), utf8.get(), units, true) != units ||
        std::memcmp(again.get(), wide.get(), units * sizeof(wchar_t)) != 0) {
        return "wide text does not survive a round trip";
    }
    return {};
}

inline std::string checkCharacterWalks(const uint8_t* text, size_t size, const uint8_t* terminated) {
    // The count is taken on the unterminated text.
    const size_t chars = qdUtf8CountChars(text, size, false);
    size_t previous = 0;
    // The loop goes one past the count, so asking for more characters than exist is also tested.
    for (size_t numChars = 0; numChars <= chars + 1; ++numChars) {
        const size_t plain = qdUtf8BytesForChars(text, numChars, size);
        const size_t withTerminator = qdUtf8BytesForCharsWithTerminator(text, numChars, size);
        // The size > 0 tests keep size - 1 from wrapping to SIZE_MAX on empty text. The plain
        // answer must never shrink as numChars grows.
        if (plain < previous || (size > 0 && plain > size - 1) || (size > 0 && withTerminator > size - 1)) {
            return "qdUtf8BytesForChars left its limit";
        }
        previous = plain;
    }
    // Positions run up to and including size, so the end itself is also asked.
    for (size_t position = 0; position <= size; ++position) {
        const size_t next = qdUtf8NextBoundary(text, position, size);
        if (size > 0 && (next > size - 1 || (position < size - 1 && next < position))) {
            return "qdUtf8NextBoundary left the text";
        }
    }
    for (size_t offset = 0; offset < size; ++offset) {
        // The bytes left before the terminator are size - offset. For example, a final lone 0xF0
        // must claim at most 1 byte.
        if (qdUtf8SequenceLength(terminated + offset) > size - offset) {
            return "qdUtf8SequenceLength passed the terminator";
        }
    }
    return {};
}

// True when the first length bytes of text end where a character ends.
inline bool endsOnBoundary(const uint8_t* text, size_t length) {
    // Decodes whole characters from the start with no limit. The walk lands exactly on length only
    // when length ends a character, and overshoots otherwise.
    size_t position = 0;
    while (position < length) {
        bool valid = true;
        qdUtf8Decode(text, kAll, position, valid);
    }
    return position == length;
}

// The conversions of a QDString holding the text up to its first NUL, into buffers of every size.
inline std::string checkStringConversions(const uint8_t* terminated) {
    const QDString text(terminated);
    size_t units = 0;
    // Asking with no buffer must fail with eNoMemory and report the units needed.
    if (text.toWide(nullptr, 0, &units).getCode() != QDError::eNoMemory || units == 0) {
        return "QDString::toWide did not measure";
    }
    for (size_t outSize = 1; outSize <= units; ++outSize) {
        auto out = exact<wchar_t>(outSize);
        size_t written = 0;
        // Every buffer size from 1 up must succeed by cutting the text short, and must end in a
        // terminator inside the buffer.
        if (text.toWide(out.get(), outSize, &written).getCode() != QDError::eNoError || written == 0 ||
            written > outSize || out[written - 1] != 0) {
            return "QDString::toWide wrote outside its buffer";
        }
    }
    // Both with and without a terminator. The trailing NUL is only checked when one is asked for.
    for (bool terminate : {true, false}) {
        size_t bytes = 0;
        if (text.toAscii(nullptr, 0, &bytes, terminate).getCode() != QDError::eNoMemory) {
            return "QDString::toAscii did not measure";
        }
        for (size_t outSize = 1; outSize <= bytes; ++outSize) {
            auto out = exact<char>(outSize);
            size_t written = 0;
            if (text.toAscii(out.get(), outSize, &written, terminate).getCode() != QDError::eNoError ||
                written > outSize || (terminate && out[written - 1] != 0)) {
                return "QDString::toAscii wrote outside its buffer";
            }
        }
    }
    const size_t length = text.getLength();
    for (size_t outSize = 1; outSize <= length + 1; ++outSize) {
        auto out = exact<uint8_t>(outSize);
        size_t copied = 0;
        // The copied bytes, less their terminator, must match the start of c_str and must end on a
        // character boundary of the original bytes.
        if (text.copyTo(out.get(), outSize, &copied, true).getCode() != QDError::eNoError || copied == 0 ||
            copied > outSize || out[copied - 1] != 0 ||
            std::memcmp(out.get(), text.c_str(), copied - 1) != 0 ||
            !endsOnBoundary(terminated, copied - 1)) {
            return "QDString::copyTo cut inside a character";
        }
    }

    // The buffer has the full measured size, so this conversion is whole.
    auto wide = exact<wchar_t>(units);
    static_cast<void>(text.toWide(wide.get(), units, nullptr));
    QDString back;
    if (back.assign(wide.get()).getCode() != QDError::eNoError ||
        back.getLength() != qdWideToUtf8(nullptr, wide.get(), 0, false)) {
        return "QDString::assign of wide text lost characters";
    }
    return {};
}

// Every entry point on the given bytes; an empty answer when every invariant holds.
inline std::string exerciseUtf8(const uint8_t* data, size_t size) {
    // Calls that take a size get the unterminated copy, and calls that read to a NUL get the
    // terminated one. The checks stop at the first failure.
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
    if (failure.empty()) {
        failure = checkStringConversions(terminated.get());
    }
    return failure;
}

}  // namespace utf8exercise
