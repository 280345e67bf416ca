/*
 * Creates GUIDs from the platform's random UUID bytes, formats the structure's fields as text, and
 * byte-reverses its three numeric fields.
 */
#include "qdrt/platform/QD_GUID.h"

#include <cstring>

#include "platform/random/RandomUuid.h"
#include "qdrt/core/QDResultMacros.h"

namespace {

// The formatted text has 36 characters; the formatting limit leaves room.
constexpr size_t kTextLimit = 48;

}  // namespace

QDResult QD_GUID::create(QD_GUID& out) {
    platform::random::Uuid bytes{};
    // A nonzero return from the generator is reported as eNoMemory, and out is left untouched.
    if (platform::random::makeRandomUuid(bytes) != 0) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The 16 bytes are copied raw, filling all four fields without padding.
    std::memcpy(&out, bytes.data(), sizeof(out));
    return QDError::eNoError;
}

QDResult QD_GUID::toString(const QD_GUID& guid, QDString& out) {
    QDResult result = out.format(kTextLimit, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1,
                                 guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                                 guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return QDError::eNoError;
}

void QD_GUID::swapByteOrder(const QD_GUID& in, QD_GUID& out) {
    // Copied first, so out may be in itself and the swaps still read the original fields.
    const QD_GUID source = in;
    out.Data1 = __builtin_bswap32(source.Data1);
    out.Data2 = __builtin_bswap16(source.Data2);
    out.Data3 = __builtin_bswap16(source.Data3);
    std::memcpy(out.Data4, source.Data4, sizeof(out.Data4));
}
