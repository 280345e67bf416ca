// A TLS connector factory service of the network instance: the plan builder asks it for the stage
// that ends a plan in TLS, one per connection. The real factory (service 122) makes handshake
// stages over the TLS link; the imitation factory (service 121) makes imitation-TLS stages. Kept
// by the network configuration; may be used from any scheduler thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class ISslConnectorFactory : public IJInetService {
public:
    // A new stage in out, replacing what it held, for the server the plan names by its 16-byte
    // server identifier and by the host name its certificate must carry: 2000; on failure out is
    // empty.
    virtual QDResult createConnectorStage(const QDMemBlock& serverId, const QDString& hostName,
                                          JConnectorStageBasePtr& out) = 0;
};

using ISslConnectorFactoryPtr = std::shared_ptr<ISslConnectorFactory>;

}  // namespace sockets::jinet
