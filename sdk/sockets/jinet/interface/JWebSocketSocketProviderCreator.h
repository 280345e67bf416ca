// Service 115: makes WebSocket socket providers with the broker's HTTPS connection-spec provider.
#pragma once

#include "sockets/jinet/interface/IWebSocketSocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

// All failover building comes from JConnectionProviderCreator. This class adds only the service id
// and the WebSocket arguments.
class JWebSocketSocketProviderCreator : public JConnectionProviderCreator<IWebSocketSocketProviderCreator> {
public:
    // The id by which installed hosts find this creator.
    uint32_t getServiceId() const override { return eServiceWebSocketSocketProviderCreator; }

    // out is assigned only once the provider is made. On failure it keeps what it held and the
    // failure is returned.
    QDResult createWebSocketSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                           const TPortList& ports, const QDString& host, const QDString& path,
                                           const QDString& subProtocol,
                                           const JInetInterface::THttpHeaderList& headers, bool messageMode,
                                           bool binaryFrames, IWebSocketSocketProviderPtr& out) override;
};

}  // namespace sockets::jinet
