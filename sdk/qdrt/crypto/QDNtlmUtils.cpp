/*
 * Converts text between UTF-8 and UTF-16LE, turns the wall clock into a Windows file time, and
 * does shift, AND and OR over byte arrays. The text converters walk their input one character at a
 * time: qdUtf8Decode reads the UTF-8 side and qdWideToUtf8 writes the UTF-8 side. The byte helpers
 * work in place on caller buffers, and nothing here keeps state between calls.
 */
#include "qdrt/crypto/QDNtlmUtils.h"

#include <endian.h>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDCharsetConversion.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

namespace kelcrypto {

namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01, and per second.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;

bool isHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes one 16-bit unit low byte first, whatever the host order; out must have two bytes free.
void putUnit(uint8_t* out, uint32_t unit) {
    out[0] = static_cast<uint8_t>(unit);
    out[1] = static_cast<uint8_t>(unit >> 8);
}

}  // namespace

QDResult QDNtlmUtils::toUtf16Le(const QDString& text, QDMemBlock& output) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
    const size_t length = text.getLength();
    if (text.isSecure()) {
        output.setSecure(true);
    }
    // Every UTF-8 byte yields at most one unit (four bytes make a pair), so this is room enough.
    if (output.setSize(length * 2) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    uint8_t* out = output.getData();
    size_t written = 0;
    size_t position = 0;
    while (position < length) {
        bool valid = true;
        const uint32_t character = qdUtf8Decode(bytes, length, position, valid);
        // Example: U+1D11E gives offset 0xD11E, a high unit of 0xD800 + 0x34 = 0xD834 and a low
        // unit of 0xDC00 + 0x11E = 0xDD1E, stored as 34 d8 1e dd.
        if (character > 0xFFFF) {
            const uint32_t offset = character - 0x10000;
            putUnit(out + written, 0xD800 + (offset >> 10));
            putUnit(out + written + 2, 0xDC00 + (offset & 0x3FF));
            written += 4;
        } else {
            putUnit(out + written, character);
            written += 2;
        }
    }
    // Shrinks the block to the bytes actually written, dropping the slack left by the first
    // sizing; for empty text both sizes are 0.
    if (output.setSize(written) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDResult QDNtlmUtils::fromUtf16Le(const uint16_t* units, uint32_t cbInput, QDString& text) {
    // The odd count is refused before setEmpty, so a refused call leaves the old text in place.
    QD_CHECK_PARAMETER(cbInput % 2 == 0);
    text.setEmpty();
    const size_t count = cbInput / 2;
    size_t i = 0;
    while (i < count) {
        // One character at a time: a unit, or a surrogate pair; the converter turns a lone
        // surrogate into U+FFFD.
        wchar_t character[3] = {static_cast<wchar_t>(le16toh(units[i])), 0, 0};
        size_t taken = 1;
        // Two units are joined only when a next unit exists and is a low surrogate; otherwise the
        // high unit goes alone and the next unit is read on the next turn.
        if (isHighSurrogate(character[0]) && i + 1 < count && isLowSurrogate(le16toh(units[i + 1]))) {
            character[1] = static_cast<wchar_t>(le16toh(units[i + 1]));
            taken = 2;
        }
        uint8_t utf8[8];
        const size_t written = qdWideToUtf8(utf8, character, sizeof utf8, false);
        QD_RETURN_IF_ERROR(text.append(reinterpret_cast<const char*>(utf8), written));
        i += taken;
    }
    return QDError::eNoError;
}

void QDNtlmUtils::getFileTime(uint64_t& out) {
    // Whole seconds only, so the result is always a multiple of 10,000,000; at Unix time 1 it is
    // 116444736010000000.
    out = QDTime::getTimeSeconds() * kFileTimeUnitsPerSecond + kFileTimeOf1970;
}

void QDNtlmUtils::shiftRight(uint8_t* bytes, size_t count, uint32_t bitCount) {
    const size_t byteShift = bitCount / 8;
    const uint32_t bitShift = bitCount % 8;
    // Runs from the last byte down, so every source byte at a lower index is read before it is
    // overwritten; this is what lets the shift work in place.
    for (size_t i = count; i-- > 0;) {
        uint32_t value = 0;
        // Bytes within byteShift of the front become zero. Example: 80 01 ff by 9 bits. Byte 2
        // takes 01>>1 with 80's low bit shifted out, giving 00. Byte 1 takes 80>>1 = 40. Byte 0
        // becomes 00, so the result is 00 40 00.
        if (i >= byteShift) {
            value = bytes[i - byteShift] >> bitShift;
            if (bitShift != 0 && i > byteShift) {
                value |= static_cast<uint32_t>(bytes[i - byteShift - 1]) << (8 - bitShift);
            }
        }
        bytes[i] = static_cast<uint8_t>(value);
    }
}

void QDNtlmUtils::andBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        result[i] = a[i] & b[i];
    }
}

void QDNtlmUtils::orBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        result[i] = a[i] | b[i];
    }
}

}  // namespace kelcrypto
