// The HTTPS socket provider the HTTP session layer opens its connections through: fail-over
// connections over its addresses, for SSL and reuse-port off. Named "HTTPS connect".
#pragma once

#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

namespace sockets::jinet {

class JHttpsSocketProvider : public JFailOverSocketProviderBase, public IHttpsSocketProvider {
public:
    JHttpsSocketProvider() : JFailOverSocketProviderBase("HTTPS connect", true) {}

    QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                             const ISocketConnectListenerPtr& listener, ISocketConnectorPtr& connector,
                             int32_t index) override;
};

}  // namespace sockets::jinet
