// The TLS connector factory (service 122): each stage it makes runs a TLS handshake over a new
// connection of the TLS link's context manager. Shares the manager with every connection it made;
// thread-safe, as the manager is.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/ISslConnectorFactory.h"
#include "sockets/linksec/stream/IBareConnMgr.h"

namespace sockets::jinet {

class JSslConnectorFactory : public ISslConnectorFactory {
public:
    explicit JSslConnectorFactory(std::shared_ptr<linksec::stream::IBareConnMgr> manager);

    uint32_t getServiceId() const override;

    // A JSslConnectorStage over a new connection of the manager for the server identifier and host
    // name. The manager's failure with "Error returned"; 2004 "Error returned" when the stage
    // cannot be allocated.
    QDResult createConnectorStage(const QDMemBlock& serverId, const QDString& hostName,
                                  JConnectorStageBasePtr& out) override;

private:
    const std::shared_ptr<linksec::stream::IBareConnMgr> manager_;  // never empty
};

}  // namespace sockets::jinet
