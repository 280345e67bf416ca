// The connect binder of the simple and reuse socket providers: connects by the acquired connection spec to
// its one target with the socket creator it was made with, and hands the connected socket to the
// client. Calling order and ownership as JConnectBinderBase's; scheduler thread of the start.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectBinderBase.h"
#include "sockets/jinet/connect/JSimpleConnectCoordinator.h"
#include "sockets/jscheduler/IJSocketCreator.h"

namespace sockets::jinet {

class JSimpleConnectBinder : public JConnectBinderBase {
public:
    // The coordinator's failure handed up, or 2004 "Error returned" (out untouched).
    static QDResult create(const JAddressPtr& target,
                           const std::shared_ptr<jscheduler::IJSocketCreator>& creator,
                           std::shared_ptr<JSimpleConnectBinder>& out);

protected:
    // The data of the connection-spec provider's group holding the target goes to the coordinator as the
    // server id, then the base connects.
    void bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                  uint32_t remainingMs) override;

private:
    JSimpleConnectBinder(std::shared_ptr<JSimpleConnectCoordinator> coordinator, JAddressPtr target)
        : JConnectBinderBase(coordinator), simple_(std::move(coordinator)), target_(std::move(target)) {}

    const std::shared_ptr<JSimpleConnectCoordinator> simple_;  // never empty
    const JAddressPtr target_;
};

}  // namespace sockets::jinet
