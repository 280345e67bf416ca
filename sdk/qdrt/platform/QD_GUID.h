// A 16-byte GUID: random ones from the platform, their text, and the swap between the structure's
// numbers and RFC 4122 byte order. A plain structure with static operations; safe on any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

struct QD_GUID {
    uint32_t Data1;    // in the machine's byte order
    uint16_t Data2;    // in the machine's byte order
    uint16_t Data3;    // in the machine's byte order
    uint8_t Data4[8];  // as they are

    // A new random (version 4) UUID: its 16 bytes in RFC 4122 order are copied into the structure as they
    // are, so on this little-endian machine the first three numbers read byte-reversed. 2004
    // (QDError::eNoMemory) with "Error returned" when the platform gives none.
    static QDResult create(QD_GUID& out);
    // "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X" of the numbers and the eight bytes: 36 upper-case
    // characters.
    static QDResult toString(const QD_GUID& guid, QDString& out);
    // Data1, Data2 and Data3 byte-reversed, Data4 copied: converts between the structure's numbers and RFC
    // 4122 byte order, either way. in and out may be the same.
    static void swapByteOrder(const QD_GUID& in, QD_GUID& out);
};

static_assert(sizeof(QD_GUID) == 16, "a GUID is 16 bytes without padding");
