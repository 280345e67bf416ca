// The stage that opens a plan's connection: a TCP (or UDP, by the manager's socket creator)
// connection to the stage's target, directly or to a proxy. Each run closes the manager's socket of
// an earlier run first, then gives the manager a unified address source over the target with the
// plan's three address switches. Completes as soon as the manager reports the socket. Scheduler
// thread only.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JConnectStageBase.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JDirectConnectorStage : public JConnectStageBase {
public:
    static constexpr uint32_t kPathBit = 0x1;

    // The switches go to the address source unchanged: look the host name up first, connect over
    // IPv6, never fall back to the other kind of address.
    JDirectConnectorStage(bool preferHostName, bool useIpv6, bool noFallback);

    // Closes the manager's socket, points the manager at the target, then the base start. When the
    // address source cannot be allocated the stage fails with 2004 "Allocation failure" without
    // having told the host it started. The target must be set.
    void start(jscheduler::IScheduler* scheduler) override;

protected:
    void startStage() override;

private:
    friend class testing::JStageTestPeer;

    const bool preferHostName_;
    const bool useIpv6_;
    const bool noFallback_;
};

}  // namespace sockets::jinet
