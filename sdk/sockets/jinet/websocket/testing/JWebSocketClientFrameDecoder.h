// Test helper: reads the frames this side sends (masked client frames) back from the bytes written
// below the WebSocket filter, unmasking their payloads, so that a test checks each frame's kind, FIN
// and payload and that frames follow each other whole. For tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sockets::jinet::testing {

struct JClientFrame {
    bool fin = false;
    uint8_t opcode = 0;
    bool masked = false;
    std::vector<uint8_t> payload;  // unmasked

    std::string text() const { return std::string(payload.begin(), payload.end()); }
    // "<kind>[ fin] <length>", as "binary 4096" or "continuation fin 1808".
    std::string summary() const {
        static const char* const kKinds[16] = {
            "continuation", "text", "binary", "opcode3",  "opcode4",  "opcode5",  "opcode6",  "opcode7",
            "close",        "ping", "pong",   "opcode11", "opcode12", "opcode13", "opcode14", "opcode15"};
        return std::string(kKinds[opcode & 0x0F]) + (fin ? " fin " : " ") + std::to_string(payload.size());
    }
};

struct JClientFrames {
    std::vector<JClientFrame> frames;  // every whole frame, in order
    size_t consumed = 0;               // bytes of those frames; the rest begins a frame not yet whole
};

inline JClientFrames decodeClientFrames(const uint8_t* data, size_t size) {
    JClientFrames decoded;
    size_t at = 0;
    while (size - at >= 2) {
        JClientFrame frame;
        frame.fin = (data[at] & 0x80) != 0;
        frame.opcode = data[at] & 0x0F;
        frame.masked = (data[at + 1] & 0x80) != 0;
        const uint8_t code = data[at + 1] & 0x7F;
        const size_t lengthBytes = code == 127 ? 8 : code == 126 ? 2 : 0;
        const size_t keyBytes = frame.masked ? 4 : 0;
        if (size - at < 2 + lengthBytes + keyBytes) {
            break;
        }
        uint64_t length = code < 126 ? code : 0;
        for (size_t i = 0; i < lengthBytes; ++i) {
            length = length << 8 | data[at + 2 + i];
        }
        const size_t payloadAt = at + 2 + lengthBytes + keyBytes;
        if (size - payloadAt < length) {
            break;
        }
        const uint8_t* key = data + at + 2 + lengthBytes;
        frame.payload.assign(data + payloadAt, data + payloadAt + length);
        for (size_t i = 0; i < frame.payload.size() && frame.masked; ++i) {
            frame.payload[i] ^= key[i % 4];
        }
        decoded.frames.push_back(std::move(frame));
        at = payloadAt + static_cast<size_t>(length);
        decoded.consumed = at;
    }
    return decoded;
}

inline JClientFrames decodeClientFrames(const std::vector<uint8_t>& bytes) {
    return decodeClientFrames(bytes.data(), bytes.size());
}

// The summaries of the frames, in order.
inline std::vector<std::string> summariesOf(const JClientFrames& decoded) {
    std::vector<std::string> summaries;
    for (const JClientFrame& frame : decoded.frames) {
        summaries.push_back(frame.summary());
    }
    return summaries;
}

}  // namespace sockets::jinet::testing
