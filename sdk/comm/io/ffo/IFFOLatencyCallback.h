// The owner's side of a fast-failover latency monitor: told each channel's latest round trip in
// microseconds (-1 for a channel whose ping went unanswered) after every evaluation, and told when
// no measuring runs. Times are uptime microseconds. Called on the scheduler thread with the group's
// lock held; must not block.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOLatencyCallback {
public:
    virtual ~IFFOLatencyCallback() = default;
    // latencies: one value per channel, valid during the call.
    virtual QDResult onLatencies(const int64_t* latencies, int64_t timeUs) = 0;
    virtual QDResult onLatenciesUnavailable(int64_t timeUs) = 0;
};

using IFFOLatencyCallbackPtr = std::shared_ptr<IFFOLatencyCallback>;

}  // namespace comm::io::ffo
