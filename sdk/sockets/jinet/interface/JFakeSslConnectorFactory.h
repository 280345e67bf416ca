// The imitation-TLS connector factory (service 121): each stage it makes exchanges the fixed
// TLS-shaped hello records and then frames the connection's data as imitation-TLS records. No
// state; any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/ISslConnectorFactory.h"

namespace sockets::jinet {

class JFakeSslConnectorFactory : public ISslConnectorFactory {
public:
    uint32_t getServiceId() const override;

    // A new JFakeSslConnectorStage in out: 2000. The server identifier and the host name do not
    // matter, since nothing is verified. 2004 "Error returned", out empty, when the stage cannot be
    // allocated.
    QDResult createConnectorStage(const QDMemBlock& serverId, const QDString& hostName,
                                  JConnectorStageBasePtr& out) override;
};

}  // namespace sockets::jinet
