// The JEDI socket provider: fail-over connections over its addresses, with the two switches of the
// caller, and a retry index that makes the next connection ask for a connection spec for that address after
// a possible name-resolution failure. Named "JEDI connect".
#pragma once

#include "sockets/jinet/connect/ISocketProvider.h"
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

namespace sockets::jinet {

class JJediSocketProvider : public JFailOverSocketProviderBase, public ISocketProvider {
public:
    JJediSocketProvider() : JJediSocketProvider("JEDI connect") {}

    QDResult connect(uint32_t timeoutMs, bool forSsl, bool reusePort, jscheduler::JSocketPtr& socket,
                     int32_t index, uint32_t* connectedIndex, const std::atomic<bool>* cancel) override;
    QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs, bool forSsl,
                             bool reusePort, const ISocketConnectListenerPtr& listener,
                             ISocketConnectorPtr& connector, int32_t index) override;
    void setRetryIndex(int32_t index) override { retryIndex_ = index; }

protected:
    explicit JJediSocketProvider(const char* name) : JFailOverSocketProviderBase(name, true) {}

private:
    int32_t retryIndex_ = -1;  // -1: none
};

}  // namespace sockets::jinet
