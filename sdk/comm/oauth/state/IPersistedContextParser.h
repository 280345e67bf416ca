// Reads a persisted state block and chooses the factory of the authorizer's first context. Used
// once, while the authorizer is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "comm/oauth/state/IAuthorizationContextFactory.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class IPersistedContextParser {
public:
    virtual ~IPersistedContextParser() = default;

    // The factory for the size bytes at data; when strict, an unreadable block is a failure rather
    // than a fresh context. factory is assigned only on success.
    virtual QDResult parse(const uint8_t* data, size_t size, bool strict,
                           IAuthorizationContextFactoryPtr& factory) = 0;
};

using IPersistedContextParserPtr = std::shared_ptr<IPersistedContextParser>;

}  // namespace comm::http::auth
