// The family of the probe and fast-failover socket-provider creators (services 110, 111).
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISimpleSocketProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

class ISimpleSocketProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider for the one server named by an IPv4 text (or a name, looked up at once) and a
    // host name, for the ports: 2000 with out, or why none was made.
    virtual QDResult createSocketProvider(const TAddress& address, const TAddress& hostName,
                                          const TPortList& ports, ISimpleSocketProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
