// The owner's handle on a fast-failover server (made by comm::io::ffo::createServer). Releasing the
// last reference takes the server out of its group.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOServer {
public:
    // The states of getState.
    static constexpr uint32_t kUnregistered = 0;
    static constexpr uint32_t kDisabled = 1;
    static constexpr uint32_t kStandby = 2;
    static constexpr uint32_t kActive = 3;

    virtual ~IFFOServer() = default;
    // Whether the group may make the server active; the group activates or deactivates it at once
    // when that changes anything. Always 2000.
    virtual QDResult setEnabled(bool enabled) = 0;
    // kUnregistered without a group (also after it was given up), kDisabled, kStandby (enabled but
    // another server is active) or kActive.
    virtual uint32_t getState() = 0;
};

using IFFOServerPtr = std::shared_ptr<IFFOServer>;

}  // namespace comm::io::ffo
