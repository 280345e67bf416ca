// The owner's handle on a fast-failover latency monitor (made by comm::io::ffo::createLatencyMonitor).
// Any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOLatencyMonitor {
public:
    virtual ~IFFOLatencyMonitor() = default;
    // Writes one latency per channel (microseconds, -1 when unanswered) into latencies, which must
    // have room for getChannelCount values, and the time of the last estimate: 2000 while the group
    // measures, else 2008 with the values written all the same.
    virtual QDResult getLatencies(int64_t* latencies, int64_t& timeUs) = 0;
    virtual uint64_t getChannelCount() = 0;
};

using IFFOLatencyMonitorPtr = std::shared_ptr<IFFOLatencyMonitor>;

}  // namespace comm::io::ffo
