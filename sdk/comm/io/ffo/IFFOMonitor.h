// The owner's handle on a fast-failover monitor (made by comm::io::ffo::createMonitor): tells it the
// channel in use, tunes its switching margins and reads its statistics. Any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/FFOConstants.h"
#include "comm/io/ffo/FFOStatistics.h"
#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOMonitor : public FFOConstants {
public:
    // The channel in use: 2000; 2005 for a channel below 0 or not below the channel count. A change
    // after the first call is a switch: its result is that of scheduling the switch's check.
    virtual QDResult setChannel(int32_t channel) = 0;
    virtual uint32_t getChannel() = 0;
    // Whether switches and statistics are logged and reported in full; on at first.
    virtual void setVerbose(bool verbose) = 0;
    // 2000; 2005 for an index of 6 or more or a value outside the index's range (kDefault stores 20).
    virtual QDResult setParameter(uint32_t index, int32_t value) = 0;
    // 2000 with the value; 2005 for an index of 6 or more.
    virtual QDResult getParameter(uint32_t index, int32_t& value) = 0;
    // Starts the statistics again from now.
    virtual void resetStatistics() = 0;
    // Fills statistics and logs them.
    virtual void getStatistics(FFOStatistics& statistics) = 0;
    virtual uint64_t getChannelCount() = 0;
};

using IFFOMonitorPtr = std::shared_ptr<IFFOMonitor>;

}  // namespace comm::io::ffo
