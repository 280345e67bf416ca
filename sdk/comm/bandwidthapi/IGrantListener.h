// Where a bandwidth grant provider pushes the allowance of one registered direction. Held by
// shared pointer by the provider that it was registered with; onGrant may come on the provider's
// own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::bandwidthapi {

class CGrantListenerRpcBase : public QDObjectId<void> {};

class IGrantListener : public CGrantListenerRpcBase {
public:
    // The allowance of the direction changed to amount (in the provider's unit); the first value is
    // unused. The provider ignores the answer.
    virtual QDResult onGrant(uint64_t unused, uint32_t amount) = 0;
};

using IGrantListenerPtr = std::shared_ptr<IGrantListener>;

}  // namespace comm::bandwidthapi
