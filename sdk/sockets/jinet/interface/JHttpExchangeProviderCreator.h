// Service 113: makes HTTP exchange providers with the broker's HTTP connection-spec provider.
#pragma once

#include "sockets/jinet/interface/IHttpExchangeProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

// Uses the base's default constructor, unlike the HTTPS creator, which passes true.
class JHttpExchangeProviderCreator : public JConnectionProviderCreator<IHttpExchangeProviderCreator> {
public:
    uint32_t getServiceId() const override { return eServiceHttpExchangeProviderCreator; }

    // On success out holds a fail-over provider over the given addresses, host names and ports; on
    // failure out is left untouched.
    QDResult createHttpExchangeProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                        const TPortList& ports, IHttpExchangeProviderPtr& out) override;
};

}  // namespace sockets::jinet
