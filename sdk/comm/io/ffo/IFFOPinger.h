// A fast-failover group's face to other components: its measuring listeners, its state, a restart
// of its channels and its ping interval. Implemented by CFFOGroup; callable from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/IFFOPingerListener.h"
#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOPinger {
public:
    virtual ~IFFOPinger() = default;

    // 2000; 2005 when listener is there already.
    virtual QDResult addListener(const IFFOPingerListenerPtr& listener) = 0;
    // 2000; 2008 when listener is not there.
    virtual QDResult removeListener(const IFFOPingerListenerPtr& listener) = 0;
    // Always 2018.
    virtual QDResult notImplemented() = 0;
    // 1 without an active server; else 2, plus 1 while measuring.
    virtual uint32_t getState() = 0;
    // Closes and reconnects every channel: 2000; 2020 when the main object no longer lists the group.
    virtual QDResult restart() = 0;
    // Seconds between ping rounds, at most 30: 2000; 2005 for 0, which changes nothing.
    virtual QDResult setPingInterval(uint32_t seconds) = 0;
    virtual uint32_t getPingInterval() = 0;
    // The number of ISP labels, one channel each.
    virtual uint64_t getChannelCount() = 0;
};

using IFFOPingerPtr = std::shared_ptr<IFFOPinger>;

}  // namespace comm::io::ffo
