// A provider that hands out the connection spec the connection-spec store holds for its protocol (inside the
// request when one is cached, else once one is stored, on the client's thread), when the connection spec's
// port is one of its own; else 2008 "No ConnSpec for port". One client is remembered at a time,
// weakly, and stays remembered until the next request. The store holds the provider weakly, so a
// provider released while its request waits is never called; the request is not withdrawn then,
// since only the client's scheduler thread may touch its tasks and a release may come from any.
// Without a store (set up after the broker shut down) a request fails with 2035 and a withdrawal
// does nothing.
#pragma once

#include <memory>

#include "sockets/jinet/cda/JConnSpecProviderSimple.h"
#include "sockets/jinet/interface/ISpecStoreListener.h"

namespace sockets::jinet {

class JConnSpecProviderCached : public JConnSpecProviderSimple,
                                public ISpecStoreListener,
                                public std::enable_shared_from_this<JConnSpecProviderCached> {
public:
    explicit JConnSpecProviderCached(std::shared_ptr<IJInetProtocol> protocol);

    // Remembers the client, then asks the store.
    void acquireSpec(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) override;
    void cancelAcquire(jscheduler::IScheduler* scheduler, IConnectionSpecListener* listener) override;

    // What the store handed over, for the remembered client.
    void specStored(const JConnectionSpecPtr& spec) override;

protected:
    // For the UDP provider: asks the store for another protocol's connection spec.
    JConnSpecProviderCached(std::shared_ptr<IJInetProtocol> protocol,
                            std::shared_ptr<IJInetProtocol> storeProtocol);

    IConnectionSpecListenerPtr getListener() const { return listener_.lock(); }

private:
    const std::shared_ptr<IJInetProtocolAttributes>
        storeProtocol_;                                // whose connection spec the store is asked for
    std::weak_ptr<IConnectionSpecListener> listener_;  // the client; empty at first
};

}  // namespace sockets::jinet
