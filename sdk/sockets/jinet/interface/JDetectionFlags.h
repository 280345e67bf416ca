// Where a connection spec's proxy came from: two 32-bit words of source bits (word 0) and further
// flags of the same layout (word 1). A plain value, copied wherever a spec or candidate goes; the
// persisted form is the two words ORed into one.
#pragma once

#include <cstdint>

namespace sockets::jinet {

class JDetectionFlags {
public:
    // Both words 0.
    JDetectionFlags() = default;
    JDetectionFlags(uint32_t first, uint32_t second) : word0(first), word1(second) {}

    // Both words 0.
    void clear() {
        word0 = 0;
        word1 = 0;
    }
    // Word 0 OR word 1: the persisted "ProxySource".
    uint32_t getMask() const { return word0 | word1; }

    bool operator==(const JDetectionFlags& other) const {
        return word0 == other.word0 && word1 == other.word1;
    }
    bool operator!=(const JDetectionFlags& other) const { return !(*this == other); }

    uint32_t word0 = 0;  // source bits
    uint32_t word1 = 0;  // further flags reported by a source; usually 0
};

}  // namespace sockets::jinet
