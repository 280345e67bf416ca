/*
 * Hands each requester the configured spec it shares with its creator, answering inside the call
 * without using the scheduler.
 */
#include "sockets/jinet/cda/JConnSpecProviderExplicit.h"

#include <utility>

namespace sockets::jinet {

JConnSpecProviderExplicit::JConnSpecProviderExplicit(std::shared_ptr<IJInetProtocol> protocol,
                                                     JConnectionSpecPtr spec)
    : JConnSpecProviderSimple(std::move(protocol)), spec_(std::move(spec)) {}

void JConnSpecProviderExplicit::acquireSpec(jscheduler::IScheduler* /*scheduler*/,
                                            const IConnectionSpecListenerPtr& listener) {
    // Each request gets a fresh copy, so a listener that edits its spec changes neither the shared
    // spec nor other requesters' copies.
    listener->handleSpecAcquired(std::make_shared<JConnectionSpec>(*spec_));
}

}  // namespace sockets::jinet
