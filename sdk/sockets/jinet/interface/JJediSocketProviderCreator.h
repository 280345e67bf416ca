// Service 108: makes JEDI socket providers with the broker's JEDI connection-spec provider.
#pragma once

#include "sockets/jinet/interface/ISocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

class JJediSocketProviderCreator : public JConnectionProviderCreator<ISocketProviderCreator> {
public:
    uint32_t getServiceId() const override { return eServiceJediSocketProviderCreator; }

    QDResult createSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, ISocketProviderPtr& out) override;
};

}  // namespace sockets::jinet
