// Service 112: makes the providers that reuse a connected socket, with the broker's direct JEDI
// connection-spec provider behind a family filter for the socket's address family.
#pragma once

#include "sockets/jinet/interface/IReuseSocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

class JReuseSocketProviderCreator : public JConnectionProviderCreator<IReuseSocketProviderCreator> {
public:
    uint32_t getServiceId() const override { return eServiceReuseSocketProviderCreator; }

    // 2005 for a target that is no literal of the socket's peer family, 2020 for a peer of
    // neither family.
    QDResult createSocketProvider(const TAddress& target, uint32_t port, const jscheduler::JSocketPtr& socket,
                                  bool forSsl, ISimpleSocketProviderPtr& out) override;
};

}  // namespace sockets::jinet
