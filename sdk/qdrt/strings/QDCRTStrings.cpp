/*
 * Writes integers as text and maps ASCII letter case in place. Each number function hands
 * writeNumber a magnitude and a sign flag. The signed forms always use radix 10, and the unsigned
 * forms check their radix with QD_REQUIRE before anything else. writeNumber builds the text
 * backwards in a local buffer and copies it reversed only once it knows it fits, so a buffer that
 * is too small is left untouched.
 */
#include "qdrt/strings/QDCRTStrings.h"

#include "qdrt/core/QDResultMacros.h"

namespace {

// Indexed by remainder, so radix 36 reaches 'z' at index 35.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr uint32_t kCrtMinRadix = 2;
constexpr uint32_t kCrtMaxRadix = 36;

// Builds the digits least significant first, then the sign, and writes them reversed into buffer
// when they fit with the terminator and one byte to spare.
QDResultCode writeNumber(uint64_t magnitude, bool negative, uint32_t radix, char* buffer, size_t size) {
    if (buffer == nullptr) {
        return QDError::eBadParameter;
    }
    char text[kQDNumberTextSize];
    size_t length = 0;
    // do-while writes "0" for a zero value.
    do {
        text[length++] = kDigits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    if (negative) {
        text[length++] = '-';
    }
    // The text must fit with a spare byte. "-5" has length 2, so a size of 3 fails and a size of 4
    // passes.
    if (size <= length + 1) {
        return QDError::eBadIndex;
    }
    for (size_t i = 0; i < length; ++i) {
        buffer[i] = text[length - 1 - i];
    }
    buffer[length] = 0;
    return QDError::eNoError;
}

// The magnitude of a signed value, also of the most negative one.
uint64_t magnitudeOf(int64_t value) {
    // Subtracting in unsigned arithmetic gives 2^63 for INT64_MIN, whose negation would overflow
    // as a signed value.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

char toAsciiUpper(char c) {
    // Only 'a' to 'z' change. Bytes of 0x80 or more, negative when char is signed, stay.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char toAsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

QDResultCode qdItoa(int32_t value, char* buffer, size_t size) {
    return writeNumber(magnitudeOf(value), value < 0, 10, buffer, size);
}

QDResultCode qdI64toa(int64_t value, char* buffer, size_t size) {
    return writeNumber(magnitudeOf(value), value < 0, 10, buffer, size);
}

QDResultCode qdUtoa(uint32_t value, char* buffer, size_t size, uint32_t radix) {
    // Checked before writeNumber's null-buffer check, so a bad radix throws even with a null
    // buffer.
    QD_REQUIRE(radix >= kCrtMinRadix && radix <= kCrtMaxRadix);
    return writeNumber(value, false, radix, buffer, size);
}

QDResultCode qdUi64toa(uint64_t value, char* buffer, size_t size, uint32_t radix) {
    QD_REQUIRE(radix >= kCrtMinRadix && radix <= kCrtMaxRadix);
    return writeNumber(value, false, radix, buffer, size);
}

void qdStrToUpper(char* text) noexcept {
    // A null text skips the loop.
    for (; text != nullptr && *text != 0; ++text) {
        *text = toAsciiUpper(*text);
    }
}

void qdStrToLower(char* text) noexcept {
    for (; text != nullptr && *text != 0; ++text) {
        *text = toAsciiLower(*text);
    }
}
