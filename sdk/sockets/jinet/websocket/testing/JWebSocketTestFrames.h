// Test helper: the bytes of WebSocket frames as a server sends them (unmasked unless a key is
// given, the length in its smallest form unless a length code is forced). For tests, fuzz targets
// and benchmarks only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sockets::jinet::testing {

// First bytes of the frames tests send most: FIN set unless the name says otherwise.
inline constexpr uint8_t kFinText = 0x81;
inline constexpr uint8_t kFinBinary = 0x82;
inline constexpr uint8_t kText = 0x01;
inline constexpr uint8_t kBinary = 0x02;
inline constexpr uint8_t kContinuation = 0x00;
inline constexpr uint8_t kFinContinuation = 0x80;
inline constexpr uint8_t kClose = 0x88;
inline constexpr uint8_t kPing = 0x89;
inline constexpr uint8_t kPong = 0x8A;

// A frame header: firstByte, then the length (code 0xFF: the smallest form; 126 or 127: that form
// whatever the length), then the key when masked.
inline std::vector<uint8_t> frameHeader(uint8_t firstByte, uint64_t length, uint8_t lengthCode = 0xFF,
                                        const std::vector<uint8_t>& key = {}) {
    if (lengthCode == 0xFF) {
        lengthCode = length < 126 ? static_cast<uint8_t>(length) : length <= 0xFFFF ? 126 : 127;
    }
    std::vector<uint8_t> header = {firstByte, static_cast<uint8_t>((key.empty() ? 0 : 0x80) | lengthCode)};
    const int lengthBytes = lengthCode == 127 ? 8 : lengthCode == 126 ? 2 : 0;
    for (int i = lengthBytes - 1; i >= 0; --i) {
        header.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    header.insert(header.end(), key.begin(), key.end());
    return header;
}

// A whole frame; a key masks the payload.
inline std::vector<uint8_t> serverFrame(uint8_t firstByte, const std::vector<uint8_t>& payload,
                                        const std::vector<uint8_t>& key = {}) {
    std::vector<uint8_t> frame = frameHeader(firstByte, payload.size(), 0xFF, key);
    const size_t start = frame.size();
    frame.insert(frame.end(), payload.begin(), payload.end());
    for (size_t i = 0; i < payload.size() && !key.empty(); ++i) {
        frame[start + i] ^= key[i % 4];
    }
    return frame;
}

inline std::vector<uint8_t> serverFrame(uint8_t firstByte, const std::string& payload) {
    return serverFrame(firstByte, std::vector<uint8_t>(payload.begin(), payload.end()));
}

// A close frame carrying the status code, big-endian.
inline std::vector<uint8_t> closeFrame(uint16_t statusCode) {
    return serverFrame(kClose, std::vector<uint8_t>{static_cast<uint8_t>(statusCode >> 8),
                                                    static_cast<uint8_t>(statusCode)});
}

// The frames one after the other.
inline std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> frames) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& frame : frames) {
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// length letters running through the alphabet from first, so that a byte out of place shows.
inline std::string lettered(size_t length, char first = 'a') {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(first + i % 26);
    }
    return text;
}

// UTF-8 text of at least length bytes, with characters of one, two and three bytes, each whole.
inline std::string multibyteText(size_t length) {
    std::string text;
    while (text.size() < length) {
        text += "t\xC3\xA9xt \xE2\x82\xAC ";
    }
    return text;
}

}  // namespace sockets::jinet::testing
