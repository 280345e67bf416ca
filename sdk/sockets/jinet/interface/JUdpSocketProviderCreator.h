// Service 109: makes UDP socket providers with the broker's UDP connection-spec provider.
#pragma once

#include "sockets/jinet/interface/ISocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

class JUdpSocketProviderCreator : public JConnectionProviderCreator<ISocketProviderCreator> {
public:
    uint32_t getServiceId() const override { return eServiceUdpSocketProviderCreator; }

    QDResult createSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, ISocketProviderPtr& out) override;
};

}  // namespace sockets::jinet
