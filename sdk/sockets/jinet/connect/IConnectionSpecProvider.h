// A connection-spec provider: answers, for a set of target addresses and ports, how a target is
// reached from here. The broker that makes it sets it up (setConfig, setSpecStore,
// setAuthProvider, setPorts, addTargetAddresses, then start) and stops it when it drops it;
// clients ask for connection specs on their own scheduler threads and hear the answer there, inside the
// request or later, through their IConnectionSpecListener, which the provider holds weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectionSpecListener.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JConnectionSpecStore;
class JInetConfig;

class IConnectionSpecProvider {
public:
    virtual ~IConnectionSpecProvider() = default;

    // Not owned.
    virtual void setConfig(JInetConfig* config) = 0;
    // Not owned.
    virtual void setSpecStore(JConnectionSpecStore* store) = 0;
    virtual void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) = 0;
    virtual void setPorts(const std::vector<uint32_t>& ports) = 0;
    virtual const std::vector<uint32_t>& getPorts() const = 0;
    // The compiler of the provider's protocol; not owned by the caller.
    virtual ISpecCompiler* getSpecCompiler() const = 0;
    virtual void addTargetAddresses(const JAddressList& addresses) = 0;
    virtual void removeTargetAddresses(const JAddressList& addresses) = 0;
    // The data block of the group holding an address with the same text: true and serverId set,
    // or false and serverId untouched.
    virtual bool findTargetAddressData(const JAddressPtr& address,
                                       std::shared_ptr<QDMemBlock>& serverId) const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Asks for a connection spec for the client listening on scheduler's thread.
    virtual void acquireSpec(jscheduler::IScheduler* scheduler,
                             const IConnectionSpecListenerPtr& listener) = 0;
    // Withdraws the request of that listener, named by address so that a withdrawal needs no
    // owning reference (a client being destroyed has none left); no answer reaches it afterwards.
    virtual void cancelAcquire(jscheduler::IScheduler* scheduler, IConnectionSpecListener* listener) = 0;
    // The connect attempts over a delivered connection spec failed: detection should run again.
    virtual void requestCda() = 0;
    // Asks again after a connect to address failed; possibleResolveFailure when the client suspects
    // a failed name resolution, clear after an authentication failure.
    virtual void reacquireSpec(const JAddressPtr& address, bool possibleResolveFailure,
                               jscheduler::IScheduler* scheduler,
                               const IConnectionSpecListenerPtr& listener) = 0;
};

using IConnectionSpecProviderPtr = std::shared_ptr<IConnectionSpecProvider>;

}  // namespace sockets::jinet
