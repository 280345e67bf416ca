/*
 * Turns the two source words into log text through one table that lists each source bit with its
 * letter code and name in bit order. Both printers walk that table, so the output follows bit
 * order, not the order the bits were set.
 */
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

namespace {

// One source bit with its letter code and name, in bit order.
struct SourceText {
    uint32_t bit;
    const char* letters;
    const char* name;
};

// Bits outside this table (0x4000 and up) never print, so a word holding only such bits gives an
// empty string rather than "_".
constexpr SourceText kSources[] = {
    {JDetectionFlags::eSourceIe, "I", "IE"},
    {JDetectionFlags::eSourceNetscape, "N", "Netscape"},
    {JDetectionFlags::eSourceRegistry, "R", "Registry"},
    {JDetectionFlags::eSourceDynamic, "D", "Dynamic"},
    {JDetectionFlags::eSourceIeScript, "Pi", "IE Script"},
    {JDetectionFlags::eSourceNetscapeScript, "Pn", "Netscape Script"},
    {JDetectionFlags::eSourceWpad, "W", "WPAD"},
    {JDetectionFlags::eSourceTransparent, "T", "Transparent"},
    {JDetectionFlags::eSourceUser, "U", "User"},
    {JDetectionFlags::eSourceConnectionManager, "C", "WinCE Connection Manager"},
    {JDetectionFlags::eSourceFirefox, "F", "Firefox"},
    {JDetectionFlags::eSourceFirefoxScript, "Pf", "Firefox Script"},
    {JDetectionFlags::eSourceSafari, "S", "Safari"},
    {JDetectionFlags::eSourceSafariScript, "Ps", "Safari Script"},
};

}  // namespace

QDString JDetectionFlags::toString() const {
    QDString text = wordToLetters(word0);
    // The separator and the second part appear only when word 1 carries flags; for example (0x4,
    // 0x2) gives "R;N".
    if (word1 != 0) {
        text += ";";
        text += wordToLetters(word1);
    }
    return text;
}

QDString JDetectionFlags::toSourceString() const {
    if (word0 == 0) {
        return "None";
    }
    QDString text;
    for (const SourceText& source : kSources) {
        if ((word0 & source.bit) == 0) {
            continue;
        }
        // The separator goes before every name but the first, so 0x41 gives "IE;WPAD" with no
        // trailing ";".
        if (text.getLength() != 0) {
            text += ";";
        }
        text += source.name;
    }
    return text;
}

QDString JDetectionFlags::wordToLetters(uint32_t word) {
    if (word == 0) {
        return "_";
    }
    QDString text;
    for (const SourceText& source : kSources) {
        if ((word & source.bit) != 0) {
            text += source.letters;
        }
    }
    return text;
}

}  // namespace sockets::jinet
