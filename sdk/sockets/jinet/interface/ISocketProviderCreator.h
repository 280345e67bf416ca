// The family of the JEDI and UDP socket-provider creators (services 108, 109).
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISocketProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

class ISocketProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider over the servers named by IPv4 texts and host names at the same positions, for
    // the ports: 2000 with out, or why none was made.
    virtual QDResult createSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                          const TPortList& ports, ISocketProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
