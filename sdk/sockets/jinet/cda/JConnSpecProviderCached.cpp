/*
 * Forwards a spec request to the store with this provider as the store's listener. It remembers
 * the client weakly, then filters the stored spec by its port: a match goes to the client, a miss
 * fails it with 2008.
 */
#include "sockets/jinet/cda/JConnSpecProviderCached.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

// One protocol serves both the provider and the store lookup.
JConnSpecProviderCached::JConnSpecProviderCached(std::shared_ptr<IJInetProtocol> protocol)
    : JConnSpecProviderSimple(protocol), storeProtocol_(std::move(protocol)) {}

JConnSpecProviderCached::JConnSpecProviderCached(std::shared_ptr<IJInetProtocol> protocol,
                                                 std::shared_ptr<IJInetProtocol> storeProtocol)
    : JConnSpecProviderSimple(std::move(protocol)), storeProtocol_(std::move(storeProtocol)) {}

void JConnSpecProviderCached::acquireSpec(jscheduler::IScheduler* scheduler,
                                          const IConnectionSpecListenerPtr& listener) {
    // The client is remembered before the store check, replacing any earlier one even when this
    // request fails at once.
    listener_ = listener;
    if (getSpecStore() == nullptr) {
        listener->handleSpecAcquireFailed(
            qdCheckFailure(QDError::eBadState, "getSpecStore() != nullptr", QD_LOCATION));
        return;
    }
    // shared_from_this requires that this provider is already owned by a shared_ptr.
    getSpecStore()->acquireSpec(scheduler, storeProtocol_, shared_from_this());
}

void JConnSpecProviderCached::cancelAcquire(jscheduler::IScheduler* /*scheduler*/,
                                            IConnectionSpecListener* /*listener*/) {
    if (getSpecStore() != nullptr) {
        // The withdrawal is keyed by this provider, so the client arguments are not needed.
        getSpecStore()->cancelAcquisition(storeProtocol_, this);
    }
}

void JConnSpecProviderCached::specStored(const JConnectionSpecPtr& spec) {
    // A client released since its request gets nothing, and the spec is dropped.
    const IConnectionSpecListenerPtr listener = listener_.lock();
    if (listener == nullptr) {
        return;
    }
    const std::vector<uint32_t>& ports = getPorts();
    // Example: ports {443, 80} with a spec on 443 reach the client; a spec on 8080 gets 2008.
    if (std::find(ports.begin(), ports.end(), uint32_t{spec->port}) != ports.end()) {
        listener->handleSpecAcquired(spec);
    } else {
        listener->handleSpecAcquireFailed(QDResult(2008, "No ConnSpec for port"));
    }
}

}  // namespace sockets::jinet
