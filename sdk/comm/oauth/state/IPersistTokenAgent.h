// The persistable form of a token agent: its scheme and its token bytes. Immutable, held by shared
// pointer; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class IPersistTokenAgent {
public:
    virtual ~IPersistTokenAgent() = default;

    // 0 for "Bearer", 1 for "User".
    virtual uint32_t getScheme() = 0;
    // The token bytes into out.
    virtual QDResult serialize(QDMemBlock& out) = 0;
};

using IPersistTokenAgentPtr = std::shared_ptr<IPersistTokenAgent>;

}  // namespace comm::http::auth
