/*
 * Makes the simple connect binder and feeds it the target's server id. create builds a
 * coordinator, gives it the target and the socket creator, and wraps it in a binder that keeps it
 * twice, once as the base's coordinator and once for its own use. bindSpec sets the server id
 * before the base connects.
 */
#include "sockets/jinet/connect/JSimpleConnectBinder.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JTargetServerId.h"

namespace sockets::jinet {

QDResult JSimpleConnectBinder::create(const JAddressPtr& target,
                                      const std::shared_ptr<jscheduler::IJSocketCreator>& creator,
                                      std::shared_ptr<JSimpleConnectBinder>& out) {
    std::shared_ptr<JSimpleConnectCoordinator> coordinator;
    // On failure out is left untouched.
    QD_RETURN_IF_ERROR(JSimpleConnectCoordinator::create(coordinator));
    // Target and creator must be set before the coordinator starts, since start reads the target.
    coordinator->setTarget(target);
    coordinator->setSocketCreator(creator);
    // Nothrow, so a failed allocation becomes a returned eNoMemory result rather than an
    // exception.
    std::shared_ptr<JSimpleConnectBinder> made(new (std::nothrow)
                                                   JSimpleConnectBinder(std::move(coordinator), target));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

void JSimpleConnectBinder::bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                                    uint32_t remainingMs) {
    // When no group holds the target, the coordinator keeps the server id it had.
    if (const std::shared_ptr<QDMemBlock> serverId = findTargetServerId(*getSpecProvider(), {target_})) {
        simple_->setServerId(serverId);
    }
    // The id is set first because the coordinator passes it to its director when it starts.
    JConnectBinderBase::bindSpec(spec, scheduler, remainingMs);
}

}  // namespace sockets::jinet
