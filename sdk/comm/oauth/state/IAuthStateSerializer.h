// Writes the inner state message of one kind of authorizer from its configuration, a refresh token
// and the access information. Immutable, held by shared pointer; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class AuthAccessInfo;

class IAuthStateSerializer {
public:
    virtual ~IAuthStateSerializer() = default;

    virtual QDResult serialize(const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                               QDMemBlock& out) = 0;
};

using IAuthStateSerializerPtr = std::shared_ptr<IAuthStateSerializer>;

}  // namespace comm::http::auth
