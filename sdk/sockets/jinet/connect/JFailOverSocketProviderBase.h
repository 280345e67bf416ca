// The base of the socket providers over a list of equivalent server addresses: remembers the
// address that connected last, so the next connection goes straight to it; when that one fails
// the whole list is tried again, and when the whole list fails the connection-spec provider is asked for a
// new detection. An explicit index asks for that address alone and never moves the memory.
//
// Made by its creator, which sets the fields and the address list, in a shared pointer (its
// binders hear it weakly, so it may go while a connection it started runs). Its destruction
// releases its addresses from the connection-spec provider and stops a connection-spec provider made for it
// alone. Used from one scheduler thread at a time; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectAdvisoryListener.h"
#include "sockets/jinet/connect/IFailOverTransactionBinder.h"
#include "sockets/jinet/connect/JCifoConnectBinder.h"
#include "sockets/jinet/connect/JSocketProviderBase.h"

namespace sockets::jinet {

class JFailOverSocketProviderBase : public JSocketProviderBase,
                                    private IConnectAdvisoryListener,
                                    public std::enable_shared_from_this<JFailOverSocketProviderBase> {
public:
    ~JFailOverSocketProviderBase() override;

    // The validated targets; their index numbers are their positions.
    void setAddresses(const JAddressList& addresses) { addresses_ = addresses; }
    // The connection-spec provider is the broker's, shared with other providers: never stopped here.
    void setSingleton(bool singleton) { singleton_ = singleton; }
    int32_t getLastIndex() const { return lastIndex_; }

protected:
    JFailOverSocketProviderBase(const char* name, bool logging) : JSocketProviderBase(name, logging) {}

    // 2016 with the line "connectToServer: invalid address requested: index=%d" for an index past
    // the list.
    QDResult checkIndex(int32_t index) const;
    // Index 0 or more: that address alone, nobody advised. Negative: the last address when one
    // connected, else the whole list, this provider advised.
    void bindAddresses(IFailOverTransactionBinder& binder, int32_t index);
    const JAddressList& getAddresses() const { return addresses_; }
    // Sets binder up (common settings, addresses by index, listener, the two switches), hands it
    // out as connector and starts it; for retryAddress (may be empty) after a possible
    // name-resolution failure.
    void startConnectBinder(const std::shared_ptr<JCifoConnectBinder>& binder,
                            jscheduler::IScheduler* scheduler, uint32_t timeoutMs, bool forSsl,
                            bool reusePort, const ISocketConnectListenerPtr& listener,
                            ISocketConnectorPtr& connector, int32_t index, const JAddressPtr& retryAddress);

private:
    void handleConnectSucceeded(uint32_t index, const jscheduler::JSocketPtr& socket) override;
    // The last address failed: forget it. The whole list failed: ask for a new detection.
    void handleConnectFailed() override;

    bool singleton_ = false;
    JAddressList addresses_;
    int32_t lastIndex_ = -1;  // -1: none
};

}  // namespace sockets::jinet
