// A persisted access token in memory: its scheme, its expiry, its serialised token and the token
// response it came from. A plain value that owns copies of all four; the token bytes are secure.
// Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class AuthAccessInfo {
public:
    // Scheme numbers as the persistence objects use them.
    static constexpr uint32_t kSchemeBearer = 0;
    static constexpr uint32_t kSchemeUser = 1;
    static constexpr uint32_t kSchemeMac = 2;

    // No access information: everything zero, the JSON value null.
    AuthAccessInfo();
    // The bytes are copied.
    AuthAccessInfo(uint32_t scheme, uint64_t expirationTime, const uint8_t* data, size_t size,
                   const QDJsonValue& authResponse);

    // Writes the token bytes first and the other three fields only when that worked; a failed write
    // is passed up and leaves the fields as they were.
    QDResult set(uint32_t scheme, uint64_t expirationTime, const uint8_t* data, size_t size,
                 const QDJsonValue& authResponse);
    // Scheme and expiration time 0, no token bytes; the JSON value stays.
    void clear();
    // Holds access information: the expiration time is not 0.
    bool isValid() const { return expirationTime_ != 0; }

    uint32_t getScheme() const { return scheme_; }
    uint64_t getExpirationTime() const { return expirationTime_; }
    const QDMemBlock& getTokenInfo() const { return tokenInfo_; }
    const QDJsonValue& getAuthResponse() const { return authResponse_; }

private:
    // kSchemeBearer, kSchemeUser or kSchemeMac.
    uint32_t scheme_ = kSchemeBearer;
    // Milliseconds since 1970-01-01 UTC; 0 means no access information.
    uint64_t expirationTime_ = 0;
    // The serialised token; secure.
    QDMemBlock tokenInfo_;
    // The token response, without its tokens; null when none.
    QDJsonValue authResponse_;
};

}  // namespace comm::http::auth
