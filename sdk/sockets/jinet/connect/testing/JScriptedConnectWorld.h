// Test helper: what a binder or socket provider connects in, all scripted: a scheduler on a fake
// clock, a configuration, the scripted compiler and a connection-spec provider that hands it out. For test
// programs only; one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/testing/JCompilingSpecProvider.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet::testing {

struct JScriptedConnectWorld {
    void runFor(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }

    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};  // first: the others withdraw from it as they go
    JInetConfig config;
    JScriptedConnectCompiler compiler{clock};
    const std::shared_ptr<JCompilingSpecProvider> specProvider =
        std::make_shared<JCompilingSpecProvider>(&compiler);
};

}  // namespace sockets::jinet::testing
