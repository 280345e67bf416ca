// Where a connection spec's proxy came from: two 32-bit words of source bits (word 0) and further
// flags of the same layout (word 1). A plain value, copied wherever a spec or candidate goes; log
// lines show it as letter codes, and the persisted form is the two words ORed into one.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JDetectionFlags {
public:
    // The source bits; the letter codes apply to both words.
    enum ESource : uint32_t {
        eSourceIe = 0x1,                   // "I"
        eSourceNetscape = 0x2,             // "N"
        eSourceRegistry = 0x4,             // "R"
        eSourceDynamic = 0x8,              // "D"
        eSourceIeScript = 0x10,            // "Pi"
        eSourceNetscapeScript = 0x20,      // "Pn"
        eSourceWpad = 0x40,                // "W"
        eSourceTransparent = 0x80,         // "T"
        eSourceUser = 0x100,               // "U"
        eSourceConnectionManager = 0x200,  // "C"
        eSourceFirefox = 0x400,            // "F"
        eSourceFirefoxScript = 0x800,      // "Pf"
        eSourceSafari = 0x1000,            // "S"
        eSourceSafariScript = 0x2000,      // "Ps"
    };
    // The sources that are static settings and those that are proxy scripts.
    static constexpr uint32_t kStaticSources = 0x1603;
    static constexpr uint32_t kScriptSources = 0x2830;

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
    uint32_t getStaticSourceMask() const { return word0 & kStaticSources; }
    uint32_t getScriptSourceMask() const { return word0 & kScriptSources; }

    JDetectionFlags& operator|=(const JDetectionFlags& other) {
        word0 |= other.word0;
        word1 |= other.word1;
        return *this;
    }
    bool operator==(const JDetectionFlags& other) const {
        return word0 == other.word0 && word1 == other.word1;
    }
    bool operator!=(const JDetectionFlags& other) const { return !(*this == other); }

    // The letter codes of word 0, then, when word 1 is not 0, ";" and those of word 1: "U", "_",
    // "R;N", "_;T".
    QDString toString() const;
    // The source names of word 0 joined by ";" ("IE;WPAD"); "None" for 0. Word 1 is not shown.
    QDString toSourceString() const;
    // "_" for 0, else the letters of the set bits in bit order; bits above 0x2000 print nothing.
    static QDString wordToLetters(uint32_t word);

    uint32_t word0 = 0;  // source bits
    uint32_t word1 = 0;  // further flags reported by a source; usually 0
};

inline JDetectionFlags operator|(JDetectionFlags first, const JDetectionFlags& second) {
    first |= second;
    return first;
}

}  // namespace sockets::jinet
