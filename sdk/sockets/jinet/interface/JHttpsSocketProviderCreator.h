// Service 114: makes HTTPS socket providers with the broker's HTTPS connection-spec provider. Its
// servers are web servers: one given by its address alone is checked against that address over TLS.
#pragma once

#include "sockets/jinet/interface/IHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

class JHttpsSocketProviderCreator : public JConnectionProviderCreator<IHttpsSocketProviderCreator> {
public:
    JHttpsSocketProviderCreator() : JConnectionProviderCreator(true) {}

    uint32_t getServiceId() const override { return eServiceHttpsSocketProviderCreator; }

    QDResult createHttpsSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                       const TPortList& ports, IHttpsSocketProviderPtr& out) override;
};

}  // namespace sockets::jinet
