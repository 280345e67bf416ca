// Writes protocol-buffers fields by hand, so that a test states the exact bytes of a persisted state
// (or a damaged one) without going through the code under test. For test programs only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace comm::http::auth::testing {

using Bytes = std::vector<uint8_t>;

inline void appendVarint(Bytes& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Field number with wire type 0 and its value.
inline Bytes varintField(uint32_t number, uint64_t value) {
    Bytes out;
    appendVarint(out, uint64_t{number} << 3);
    appendVarint(out, value);
    return out;
}

// Field number with wire type 2 and its bytes.
inline Bytes bytesField(uint32_t number, const Bytes& value) {
    Bytes out;
    appendVarint(out, (uint64_t{number} << 3) | 2);
    appendVarint(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

inline Bytes bytesField(uint32_t number, const std::string& value) {
    return bytesField(number, Bytes(value.begin(), value.end()));
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace comm::http::auth::testing
