#include "comm/oauth/state/NullPersistCryptoAgent.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

QDResult copyInto(const uint8_t* data, size_t size, QDMemBlock& out) {
    QD_RETURN_IF_ERROR(out.write(data, size, 0));
    // A longer block keeps no bytes of its own behind the copy: decrypt must give back exactly
    // what encrypt was given, also when the caller reuses a block.
    if (out.getSize() > size) {
        QD_RETURN_IF_ERROR(out.setSize(size));
    }
    return QDError::eNoError;
}

}  // namespace

QDResult NullPersistCryptoAgent::encrypt(const uint8_t* data, size_t size, QDMemBlock& out) {
    QD_RETURN_IF_ERROR(copyInto(data, size, out));
    return QDError::eNoError;
}

QDResult NullPersistCryptoAgent::decrypt(const uint8_t* data, size_t size, QDMemBlock& out) {
    QD_RETURN_IF_ERROR(copyInto(data, size, out));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
