// The owner's side of a fast-failover monitor: told the channel the monitor recommends (at every
// evaluation while it is not the one in use) and, some seconds after a switch, how the round trips of
// the two channels compared before and after it (milliseconds). Called on the scheduler thread with
// the group's lock held; must not block.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOMonitorCallback {
public:
    virtual ~IFFOMonitorCallback() = default;
    virtual QDResult onBestChannel(uint32_t channel) = 0;
    virtual QDResult onSwitchPerformance(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                                         uint32_t oldBeforeMs, uint32_t oldAfterMs, uint32_t newBeforeMs,
                                         uint32_t newAfterMs) = 0;
};

using IFFOMonitorCallbackPtr = std::shared_ptr<IFFOMonitorCallback>;

}  // namespace comm::io::ffo
