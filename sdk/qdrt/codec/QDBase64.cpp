/*
 * Encodes bytes to Base64 text in one pass, into a buffer sized in advance, with breaks only
 * between lines. Decoding collects six bits per alphabet character and emits three bytes per group
 * of four. The block and string overloads reach encodeRange or decodeRange. The narrow-string
 * forms encode into a QDString and then assign it, and decoding to text appends a zero byte so the
 * bytes can be taken as a string.
 */
#include "qdrt/codec/QDBase64.h"

#include <array>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDNarrowStringBase.h"
#include "qdrt/strings/QDString.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr uint8_t kNotInAlphabet = 255;
// The decoding table covers "(" (40) to 127, the range that holds the whole alphabet.
constexpr unsigned kFirstTableChar = 40;
constexpr unsigned kLastTableChar = 127;

constexpr std::array<uint8_t, kLastTableChar - kFirstTableChar + 1> makeDecodeTable() {
    // Every entry starts as 255, so a character from 40 to 127 outside the alphabet decodes as not
    // in it. Values 0 to 63 then go at each alphabet character's offset from 40.
    std::array<uint8_t, kLastTableChar - kFirstTableChar + 1> table{};
    for (uint8_t& entry : table) {
        entry = kNotInAlphabet;
    }
    for (uint8_t value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(kAlphabet[value]) - kFirstTableChar] = value;
    }
    return table;
}

// Built at compile time from the alphabet, so the two always agree.
constexpr auto kDecodeTable = makeDecodeTable();

// "\r\n" between lines.
constexpr size_t kLineBreakSize = 2;

}  // namespace

QDResult QDBase64::encodeRange(QDString& out, const uint8_t* begin, const uint8_t* end, size_t lineLength) {
    if (begin == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // Checked before setEmpty, so on these failures out keeps its old text.
    if (begin > end) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    out.setEmpty();
    const size_t count = static_cast<size_t>(end - begin);
    if (count == 0) {
        return QDError::eNoError;
    }
    // Each started group of three bytes gives four characters, the last one padded: 4 bytes make 2
    // groups, so 8 characters.
    const size_t groups = count / 3 + (count % 3 != 0 ? 1 : 0);
    // Far above any real size; keeps the length with its line breaks within size_t.
    if (groups > SIZE_MAX / 8) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // With a width of at least 4, breaks add at most half the text length, so the total stays
    // below 8 × groups.
    const size_t textLength = groups * 4;
    // Line width: the line length rounded up to whole groups; 0 for one line.
    size_t width = 0;
    // A lineLength at or above the text length gives one line: 6 bytes make 8 characters, so a
    // line length of 8 or SIZE_MAX gives no break.
    if (lineLength != 0 && lineLength < textLength) {
        // Rounded up to whole groups so that no break falls inside a group: 10 becomes 12, and 1
        // becomes 4.
        width = (lineLength + 3) / 4 * 4;
    }
    // Breaks go only between lines: 80 characters at width 12 give (80 - 1) / 12 = 6 breaks, and a
    // buffer of 80 + 12 + 1 = 93 bytes with the terminating zero.
    const size_t breaks = width != 0 ? (textLength - 1) / width : 0;
    const size_t bufferSize = textLength + breaks * kLineBreakSize + 1;
    char* text = out.getWritableBuffer(bufferSize);
    // A buffer smaller than the size asked for is treated as an allocation failure.
    if (out.getNumBytesAllocated() < bufferSize) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }

    size_t length = 0;
    size_t lineUsed = 0;
    const uint8_t* p = begin;
    // Full groups of three bytes, each split into four 6-bit indexes into the alphabet.
    for (; end - p >= 3; p += 3) {
        const uint32_t bits = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        text[length++] = kAlphabet[bits >> 18 & 0x3F];
        text[length++] = kAlphabet[bits >> 12 & 0x3F];
        text[length++] = kAlphabet[bits >> 6 & 0x3F];
        text[length++] = kAlphabet[bits & 0x3F];
        lineUsed += 4;
        // A break is written only when bytes remain after this group, so the text never ends in
        // one. Since width is a multiple of 4, lineUsed reaches it exactly.
        if (width != 0 && lineUsed >= width && end - p > 3) {
            text[length++] = '\r';
            text[length++] = '\n';
            lineUsed = 0;
        }
    }
    // One or two leftover bytes, with zero bits below them: one byte gives two characters and
    // "==", two bytes give three characters and "=".
    const size_t rest = static_cast<size_t>(end - p);
    if (rest != 0) {
        const uint32_t bits =
            static_cast<uint32_t>(p[0]) << 16 | (rest == 2 ? static_cast<uint32_t>(p[1]) << 8 : 0);
        text[length++] = kAlphabet[bits >> 18 & 0x3F];
        text[length++] = kAlphabet[bits >> 12 & 0x3F];
        text[length++] = rest == 2 ? kAlphabet[bits >> 6 & 0x3F] : kPad;
        text[length++] = kPad;
    }
    text[length] = '\0';
    // The length leaves out the zero written just above.
    out.releaseWritableBuffer(length);
    return QDError::eNoError;
}

QDResult QDBase64::encode(QDString& out, const uint8_t* data, size_t size, size_t lineLength) {
    if (data == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return encodeRange(out, data, data + size, lineLength);
}

QDResult QDBase64::encode(QDString& out, const QDString& text, size_t lineLength) {
    // An empty text still gives its one zero byte, so "AA==".
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
    // The terminating zero byte is part of what is encoded.
    QD_RETURN_IF_ERROR(encodeRange(out, bytes, bytes + text.getLength() + 1, lineLength));
    return QDError::eNoError;
}

QDResult QDBase64::encode(QDNarrowStringBase& out, const QDNarrowStringBase& text, size_t lineLength) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
    // encodeRange empties this intermediate rather than out, so out stays as it was when encoding
    // fails.
    QDString encoded;
    // The Base64 of a secret is as secret, in the intermediate text and in out.
    encoded.setSecure(text.isSecure());
    // The terminating zero byte is part of what is encoded.
    QD_RETURN_IF_ERROR(encodeRange(encoded, bytes, bytes + text.getNumBytesUsed() + 1, lineLength));
    QD_RETURN_IF_ERROR(out.assign(encoded));
    return QDError::eNoError;
}

QDResult QDBase64::encode(QDNarrowStringBase& out, const uint8_t* begin, const uint8_t* end,
                          size_t lineLength) {
    // The intermediate is never made secure; the tests show a secure out ending up not secure
    // after this form.
    QDString encoded;
    QD_RETURN_IF_ERROR(encodeRange(encoded, begin, end, lineLength));
    QD_RETURN_IF_ERROR(out.assign(encoded));
    return QDError::eNoError;
}

QDResult QDBase64::decodeRange(QDMemBlock& out, const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (begin > end) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    const size_t count = static_cast<size_t>(end - begin);
    // Three bytes per started group of four characters. Skipped characters only add to count, so
    // produced never exceeds it: "YWI" gives a capacity of 3 and produces 2 bytes.
    const size_t capacity = (count / 4 + (count % 4 != 0 ? 1 : 0)) * 3;
    // Sized before the loop so the writes below go straight into out's data, over its old bytes.
    QD_RETURN_IF_ERROR(out.setSize(capacity));

    uint8_t* bytes = out.getData();
    size_t produced = 0;
    uint32_t bits = 0;
    size_t pending = 0;
    // Decoding stops at the first "=" even when more text follows, so "YQ==YWJj" decodes to "a".
    for (const uint8_t* p = begin; p != end && *p != kPad; ++p) {
        const uint8_t value = decodeChar(static_cast<char>(*p));
        if (value == kNotInAlphabet) {
            // Characters outside the alphabet are skipped, not refused.
            continue;
        }
        bits = bits << 6 | value;
        if (++pending == 4) {
            bytes[produced++] = static_cast<uint8_t>(bits >> 16);
            bytes[produced++] = static_cast<uint8_t>(bits >> 8);
            bytes[produced++] = static_cast<uint8_t>(bits);
            bits = 0;
            pending = 0;
        }
    }
    // Two characters hold 12 bits, whose top 8 make one byte; three hold 18 bits, making two
    // bytes. The lowest 4 or 2 bits are dropped.
    if (pending == 2) {
        bytes[produced++] = static_cast<uint8_t>(bits >> 4);
    } else if (pending == 3) {
        bytes[produced++] = static_cast<uint8_t>(bits >> 10);
        bytes[produced++] = static_cast<uint8_t>(bits >> 2);
    }
    QD_RETURN_IF_ERROR(out.setSize(produced));
    // One leftover character holds only 6 bits, less than a byte: "YWJjY" gives "abc" and
    // eBadParameter. The result is built without a text.
    return QDResult(pending == 1 ? QDError::eBadParameter : QDError::eNoError);
}

QDResult QDBase64::decode(QDMemBlock& out, const QDString& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
    return decodeRange(out, bytes, bytes + text.getLength());
}

QDResult QDBase64::decode(QDMemBlock& out, const char* text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // A null text gives an empty range starting at null, which decodeRange refuses as a null
    // pointer.
    return decodeRange(out, bytes, text != nullptr ? bytes + std::strlen(text) : bytes);
}

QDResult QDBase64::decode(QDMemBlock& out, const uint8_t* data, size_t size) {
    return decodeRange(out, data, data != nullptr ? data + size : data);
}

QDResult QDBase64::decode(QDString& out, const QDString& text) {
    QDMemBlock bytes;
    // The decoded bytes may be as secret as either text.
    bytes.setSecure(out.isSecure() || text.isSecure());
    // A decode failure returns before the assign, so out keeps its old text.
    QD_RETURN_IF_ERROR(decode(bytes, text));
    const uint8_t zero = 0;
    // A zero after the decoded bytes lets them be read as a C string. The tests show the text
    // ending at the first zero, so "YQBi" gives "a".
    QD_RETURN_IF_ERROR(bytes.write(&zero, 1, bytes.getSize()));
    QD_RETURN_IF_ERROR(out.assign(reinterpret_cast<const char*>(bytes.getData()), bytes.getSize()));
    return QDError::eNoError;
}

uint8_t QDBase64::decodeChar(char c) {
    const auto code = static_cast<unsigned char>(c);
    // Anything outside 40 to 127, including negative chars, lies outside the table and so is not
    // in the alphabet.
    if (code < kFirstTableChar || code > kLastTableChar) {
        return kNotInAlphabet;
    }
    return kDecodeTable[code - kFirstTableChar];
}
