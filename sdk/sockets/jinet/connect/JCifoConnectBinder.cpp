/*
 * Builds the binder around a fresh fail-over coordinator. That coordinator serves both as the
 * base's coordinator and as cifo_ for the fail-over setters, which pass the advisory listener and
 * the address list straight through.
 */
#include "sockets/jinet/connect/JCifoConnectBinder.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JTargetServerId.h"

namespace sockets::jinet {

QDResult JCifoConnectBinder::create(std::shared_ptr<JCifoConnectBinder>& out) {
    std::shared_ptr<JCifoConnectCoordinator> coordinator;
    QD_RETURN_IF_ERROR(JCifoConnectCoordinator::create(coordinator));
    // With nothrow new, a null result means no memory, and out is left unchanged.
    std::shared_ptr<JCifoConnectBinder> made(new (std::nothrow) JCifoConnectBinder(std::move(coordinator)));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

void JCifoConnectBinder::setAdvisoryListener(const std::weak_ptr<IConnectAdvisoryListener>& listener) {
    advisory_.setTarget(listener);
    // The coordinator gets the pointer that advisory_ hands out, not the weak_ptr itself.
    cifo_->setAdvisoryListener(advisory_.get());
}

void JCifoConnectBinder::setAddresses(const JAddressList& addresses, uint32_t firstIndex) {
    // When no server id is found, the coordinator keeps whatever server id it had before.
    if (const std::shared_ptr<QDMemBlock> serverId = findTargetServerId(*getSpecProvider(), addresses)) {
        cifo_->setServerId(serverId);
    }
    cifo_->setAddresses(addresses, firstIndex);
}

}  // namespace sockets::jinet
