// The family of the WebSocket socket-provider creator (service 115).
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/IWebSocketSocketProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

class IWebSocketSocketProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider over the servers named by IPv4 texts and host names at the same positions, for
    // the ports, whose handshakes carry host, path, sub-protocol and the extra fields, with the two
    // framing options: 2000 with out, or why none was made.
    virtual QDResult createWebSocketSocketProvider(const TAddressList& addresses,
                                                   const TAddressList& hostNames, const TPortList& ports,
                                                   const QDString& host, const QDString& path,
                                                   const QDString& subProtocol,
                                                   const JInetInterface::THttpHeaderList& headers,
                                                   bool messageMode, bool binaryFrames,
                                                   IWebSocketSocketProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
