#include "sockets/jinet/websocket/JWebSocketUtf8Validator.h"

#include "qdrt/memory/QDWordScan.h"

namespace sockets::jinet {

namespace {

// The high bit of every byte of a word; set in none of them for ASCII.
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

}  // namespace

bool JWebSocketUtf8Validator::isValid(const uint8_t* data, size_t length) {
    JWebSocketUtf8Validator validator;
    return validator.add(data, length) && validator.isComplete();
}

void JWebSocketUtf8Validator::reset() {
    *this = JWebSocketUtf8Validator();
}

bool JWebSocketUtf8Validator::add(const uint8_t* data, size_t length) {
    for (size_t index = 0; index < length && !_invalid; ++index) {
        // Text is mostly ASCII, which passes a word at a time between characters.
        if (_pending == 0) {
            const uint8_t* next = data + index;
            qdSkipUnmarkedWords(next, data + length, [](uint64_t word) { return word & kHighBits; });
            index = static_cast<size_t>(next - data);
            if (index == length) {
                break;
            }
        }
        const uint8_t byte = data[index];
        if (_pending != 0) {
            _invalid = byte < _lowest || byte > _highest;
            --_pending;
            _lowest = 0x80;
            _highest = 0xBF;
            continue;
        }
        if (byte < 0x80) {
            continue;
        }
        // The lead byte fixes the length and, for the edges of the ranges, the second byte's
        // range: E0 and F0 would start overlong forms below A0 and 90, ED surrogates above 9F, F4
        // values beyond U+10FFFF above 8F. C0, C1 and F5-FF never lead.
        if (byte >= 0xC2 && byte <= 0xDF) {
            _pending = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            _pending = 2;
            _lowest = byte == 0xE0 ? 0xA0 : 0x80;
            _highest = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            _pending = 3;
            _lowest = byte == 0xF0 ? 0x90 : 0x80;
            _highest = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            _invalid = true;
        }
    }
    return !_invalid;
}

}  // namespace sockets::jinet
