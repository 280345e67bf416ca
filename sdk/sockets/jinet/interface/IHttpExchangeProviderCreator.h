// The family of the HTTP exchange provider creator (service 113).
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/IHttpExchangeProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

class IHttpExchangeProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider over the servers named by IPv4 texts and host names at the same positions, for
    // the ports: 2000 with out, or why none was made.
    virtual QDResult createHttpExchangeProvider(const TAddressList& addresses, const TAddressList& hostNames,
                                                const TPortList& ports, IHttpExchangeProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
