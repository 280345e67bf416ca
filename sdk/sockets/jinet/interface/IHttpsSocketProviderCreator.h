// The family of the HTTPS socket-provider creator (service 114).
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

class IHttpsSocketProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider over the servers named by IPv4 texts and host names at the same positions, for
    // the ports: 2000 with out, or why none was made.
    virtual QDResult createHttpsSocketProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                               const TPortList& ports, IHttpsSocketProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
