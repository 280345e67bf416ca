// The stage that opens a fresh connection to where the plan's manager connected before (after the
// server closed the connection): it closes the manager's socket and lets the manager connect again
// to the address source and port it still holds. Has no target of its own. Completes as soon as
// the manager reports the new socket. Scheduler thread only.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JConnectorStageBase.h"

namespace sockets::jinet {

class JDirectReconnectorStage : public JConnectorStageBase {
public:
    static constexpr uint32_t kPathBit = 0x1;

    JDirectReconnectorStage();

    // Closes the manager's socket, then the base start.
    void start(jscheduler::IScheduler* scheduler) override;

protected:
    void startStage() override;
};

}  // namespace sockets::jinet
