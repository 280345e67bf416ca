// Transforms the serialized authorisation state before it is framed, and back: decrypt undoes
// encrypt exactly. Held by shared pointer by the auth configuration and by the persistence objects
// of each authorizer; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class IPersistCryptoAgent {
public:
    virtual ~IPersistCryptoAgent() = default;

    // The size bytes at data, transformed, into out.
    virtual QDResult encrypt(const uint8_t* data, size_t size, QDMemBlock& out) = 0;
    // The size bytes at data, transformed back, into out.
    virtual QDResult decrypt(const uint8_t* data, size_t size, QDMemBlock& out) = 0;
};

using IPersistCryptoAgentPtr = std::shared_ptr<IPersistCryptoAgent>;

}  // namespace comm::http::auth
