// A connector stage that connects somewhere of its own (directly, or through a proxy to the
// target): the base with the target address and port. Shares the target; scheduler thread only.
#pragma once

#include <cstdint>

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JConnectStageBase : public JConnectorStageBase {
public:
    // No target, port 0.
    explicit JConnectStageBase(uint32_t pathBit);

    // Where the stage connects; set before the plan starts.
    void setTarget(const JAddressPtr& target, uint16_t port);

protected:
    const JAddressPtr& getTarget() const { return target_; }
    uint16_t getPort() const { return port_; }

private:
    friend class testing::JStageTestPeer;

    JAddressPtr target_;  // empty until setTarget
    uint16_t port_ = 0;   // host order; 0 until setTarget
};

}  // namespace sockets::jinet
