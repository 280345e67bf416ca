/*
 * Holds one access token's scheme, expiry, token bytes and originating token response. Both
 * constructors mark the token block secure.
 */
#include "comm/oauth/state/AuthAccessInfo.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

AuthAccessInfo::AuthAccessInfo() {
    // Marked secure before any bytes are stored, so every later assign or shrink happens on a
    // secure block.
    tokenInfo_.setSecure(true);
}

AuthAccessInfo::AuthAccessInfo(uint32_t scheme, uint64_t expirationTime, const uint8_t* data, size_t size,
                               const QDJsonValue& authResponse)
    : scheme_(scheme), expirationTime_(expirationTime), tokenInfo_(data, size), authResponse_(authResponse) {
    tokenInfo_.setSecure(true);
}

QDResult AuthAccessInfo::set(uint32_t scheme, uint64_t expirationTime, const uint8_t* data, size_t size,
                             const QDJsonValue& authResponse) {
    // The bytes are copied first, so a failed copy returns before scheme, expiry or response
    // change.
    QD_RETURN_IF_ERROR(tokenInfo_.assign(data, size));
    scheme_ = scheme;
    expirationTime_ = expirationTime;
    authResponse_ = authResponse;
    return QDError::eNoError;
}

void AuthAccessInfo::clear() {
    scheme_ = kSchemeBearer;
    // An expiry of 0 is what isValid reads as holding no access information.
    expirationTime_ = 0;
    // Shrinking never needs memory; a secure block wipes what it drops.
    (void)tokenInfo_.setSize(0);
}

}  // namespace comm::http::auth
