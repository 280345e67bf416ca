// Creates an authorizer's first authorisation context, as a persisted state block decided. Used
// once, while the authorizer is built, before any other thread can see it.
#pragma once

#include <memory>

#include "comm/oauth/state/IAuthorizationContext.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class IAuthorizationContextFactory {
public:
    virtual ~IAuthorizationContextFactory() = default;

    // context is assigned only on success.
    virtual QDResult createContext(IAuthorizationContextPtr& context) = 0;
};

using IAuthorizationContextFactoryPtr = std::shared_ptr<IAuthorizationContextFactory>;

}  // namespace comm::http::auth
