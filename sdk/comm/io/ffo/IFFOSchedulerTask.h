// A delayed piece of a fast-failover group's work (such as a channel's reconnect), run once on the
// fast-failover scheduler thread when it falls due. Held by shared pointer by the scheduler's timer
// queue until it has run or its group's tasks are dropped.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOSchedulerTask {
public:
    virtual ~IFFOSchedulerTask() = default;
    // Runs the task; the result is not examined.
    virtual QDResult execute() = 0;
};

using IFFOSchedulerTaskPtr = std::shared_ptr<IFFOSchedulerTask>;

}  // namespace comm::io::ffo
