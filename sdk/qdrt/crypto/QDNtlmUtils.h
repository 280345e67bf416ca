// Byte and text helpers of the NTLM client: UTF-16LE coding of the message's texts, the Windows file
// time of the NTLMv2 blob, and the bit operations that spread 56 key bits over a DES key. All static
// and stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDString;

namespace kelcrypto {

class QDNtlmUtils {
public:
    QDNtlmUtils() = delete;

    // The text as UTF-16LE units (a character above U+FFFF as a surrogate pair, malformed UTF-8 as
    // U+FFFD), no terminator; output is sized to exactly those units and becomes secure when the
    // text is. 2004 when the block cannot grow.
    static QDResult toUtf16Le(const QDString& text, QDMemBlock& output);

    // Replaces text with cbInput bytes of UTF-16LE units, each unit in the byte order of the message.
    // 2005 "cbInput % 2 == 0" for an odd count. A surrogate pair becomes its character; a lone
    // surrogate becomes U+FFFD. A failed append is handed up, the text then holding what came before.
    static QDResult fromUtf16Le(const uint16_t* units, uint32_t cbInput, QDString& text);

    // The wall clock's whole seconds as a Windows file time: 100-ns intervals since 1601-01-01.
    static void getFileTime(uint64_t& out);

    // Shifts count bytes right by bitCount bits as one big-endian number: the low bit of each byte
    // moves into the high bit of the next, zeros come in at the front.
    static void shiftRight(uint8_t* bytes, size_t count, uint32_t bitCount);
    // result[i] = a[i] & b[i] (or |) for count bytes; result may be a or b.
    static void andBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count);
    static void orBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count);
};

}  // namespace kelcrypto
