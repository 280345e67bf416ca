// The family of the reuse socket-provider creator (service 112).
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISimpleSocketProvider.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class IReuseSocketProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    // A provider whose connections reuse the connected socket to reach target (a literal of the
    // socket's address family) on port: 2000 with out, or why none was made.
    virtual QDResult createSocketProvider(const TAddress& target, uint32_t port,
                                          const jscheduler::JSocketPtr& socket, bool forSsl,
                                          ISimpleSocketProviderPtr& out) = 0;
};

}  // namespace sockets::jinet
