// The owner's side of a fast-failover server: told when its group gives the server up and when the
// server becomes or stops being the group's active one. Called with the group's lock held.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOServerCallback {
public:
    virtual ~IFFOServerCallback() = default;
    // cookieMismatch: true when another server instance answered, false when the server refused.
    virtual QDResult onRevoked(bool cookieMismatch) = 0;
    virtual QDResult onActiveChanged(bool active) = 0;
};

using IFFOServerCallbackPtr = std::shared_ptr<IFFOServerCallback>;

}  // namespace comm::io::ffo
