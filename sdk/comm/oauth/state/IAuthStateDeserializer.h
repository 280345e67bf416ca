// Reads the inner state message of one kind of authorizer and checks it against that authorizer's
// configuration. Immutable, held by shared pointer; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class AuthAccessInfo;

class IAuthStateDeserializer {
public:
    virtual ~IAuthStateDeserializer() = default;

    // The refresh token and access information of the size bytes at data.
    virtual QDResult deserialize(const uint8_t* data, size_t size, QDString& refreshToken,
                                 AuthAccessInfo& accessInfo) = 0;
};

using IAuthStateDeserializerPtr = std::shared_ptr<IAuthStateDeserializer>;

}  // namespace comm::http::auth
