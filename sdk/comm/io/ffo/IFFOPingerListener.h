// A listener of a fast-failover group's measuring: told when the group starts pinging its channels
// and when it stops. Called with the group's lock held; must not block.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOPingerListener {
public:
    virtual ~IFFOPingerListener() = default;
    virtual QDResult onMeasuringStarted() = 0;
    // hasActiveServer: whether the group still has a server to measure.
    virtual QDResult onMeasuringStopped(bool hasActiveServer) = 0;
};

using IFFOPingerListenerPtr = std::shared_ptr<IFFOPingerListener>;

}  // namespace comm::io::ffo
