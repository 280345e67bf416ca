// Test helper: a triggered task that only counts its runs. For test programs only.
#pragma once

#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jscheduler {

class JCountingTriggeredTask : public JTriggeredTaskBase {
public:
    using JTriggeredTaskBase::JTriggeredTaskBase;
    void executeTask(IScheduler* /*scheduler*/) override { ++runs; }
    int runs = 0;
};

}  // namespace sockets::jscheduler
