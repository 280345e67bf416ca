// The socket provider for one target (the probe and fast-failover providers): every connection is
// a simple connect binder over a TCP socket creator of the configuration. Made by its creator,
// which sets the fields; used from one scheduler thread at a time (or blocking, from any thread
// but one at a time); no lock.
#pragma once

#include <memory>

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/ISimpleSocketProvider.h"
#include "sockets/jinet/connect/JSocketProviderBase.h"
#include "sockets/jscheduler/IJSocketCreator.h"

namespace sockets::jinet {

class JSimpleSocketProvider : public JSocketProviderBase, public ISimpleSocketProvider {
public:
    // The name is label followed by " connect".
    JSimpleSocketProvider(const char* label, bool logging, JAddressPtr target, bool forSsl);

    QDResult connect(uint32_t timeoutMs, jscheduler::JSocketPtr& socket,
                     const std::atomic<bool>* cancel) override;
    QDResult connectAsync(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                          const ISocketConnectListenerPtr& listener, ISocketConnectorPtr& connector) override;

protected:
    // The creator of the connection's socket: a TCP one without reuse-port.
    virtual std::shared_ptr<jscheduler::IJSocketCreator> createSocketCreator();

private:
    const JAddressPtr target_;
    const bool forSsl_;  // the caller adds TLS over the connection itself
};

}  // namespace sockets::jinet
