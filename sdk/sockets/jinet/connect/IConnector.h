// One attempt to connect to one target address by one connection spec. Calling order: the owner
// makes the connector, calls init, the four setters, then connect with the scheduler the attempt
// runs on and what is left of the owner's deadline; it may cancel at any time before an outcome.
// The connector tells its listener at most one outcome per connect, on that scheduler's thread
// (a plan that cannot be built or started fails inside connect). Held by shared pointer by its
// owner; connector and listener live on the one scheduler thread and take no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectorListener.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JInetConfig;

class IConnector {
public:
    virtual ~IConnector() = default;

    // The target, the attempt's index (passed back with its outcome) and the server identifier of
    // the target's group (may be empty).
    virtual void init(const JAddressPtr& target, uint32_t index,
                      const std::shared_ptr<QDMemBlock>& serverId) = 0;
    virtual void setAuthProvider(const std::shared_ptr<JAuthProvider>& authProvider) = 0;
    // The protocol's compiler, which appends the plan's stages; not owned.
    virtual void setSpecCompiler(ISpecCompiler* compiler) = 0;
    // Not owned; outlives the connector.
    virtual void setConfig(JInetConfig* config) = 0;
    // Not owned; outlives the attempt.
    virtual void setListener(IConnectorListener* listener) = 0;
    // Starts the attempt on scheduler under an overall time-out in ms.
    virtual void connect(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) = 0;
    // Ends the attempt before its outcome; what the listener hears then is the connector's own.
    virtual void cancel() = 0;
};

using IConnectorPtr = std::shared_ptr<IConnector>;

}  // namespace sockets::jinet
