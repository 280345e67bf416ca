/*
 * Implements a connect manager that ignores target and flag settings. On connect, it reports the
 * socket already set to the listener, but only while that listener still lives.
 */
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace sockets::jscheduler {

void JSocketSimpleManager::setTarget(const IAddressSourcePtr& /*source*/, uint16_t /*port*/) {}

void JSocketSimpleManager::addSocketFlags(uint32_t /*bits*/) {}

void JSocketSimpleManager::connect(IScheduler* /*scheduler*/,
                                   const std::weak_ptr<ISocketConnectManagerListener>& listener) {
    if (const std::shared_ptr<ISocketConnectManagerListener> party = listener.lock()) {
        party->handleSocketConnected(socket_);
    }
}

}  // namespace sockets::jscheduler
