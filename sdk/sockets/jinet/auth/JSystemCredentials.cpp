/*
 * Every credentials request is answered synchronously with handleLogonCredentials, whatever the
 * keys. Scheduler and timeout are ignored, and cancel and invalidate have nothing to act on.
 */
#include "sockets/jinet/auth/JSystemCredentials.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

bool JSystemCredentials::hasCredentials(const JCredentialsKey&, const JCredentialsKey&) {
    return true;
}

void JSystemCredentials::getCredentials(const JCredentialsKey&, const JCredentialsKey&,
                                        IAcquireCredentialsListener* listener) {
    // A null listener fails the requirement rather than being silently skipped.
    QD_REQUIRE(listener != nullptr);
    listener->handleLogonCredentials();
}

void JSystemCredentials::acquireCredentials(const JCredentialsKey&, const JCredentialsKey&,
                                            jscheduler::IScheduler*, uint32_t,
                                            const std::weak_ptr<IAcquireCredentialsListener>& listener) {
    // The answer comes on the caller's thread before acquireCredentials returns; a requester
    // already destroyed hears nothing.
    if (const auto requester = listener.lock()) {
        requester->handleLogonCredentials();
    }
}

void JSystemCredentials::cancelRequest(const JCredentialsKey&, const JCredentialsKey&,
                                       jscheduler::IScheduler*, IAcquireCredentialsListener*) {}

void JSystemCredentials::invalidateCredentials(const JCredentialsKey&, const JCredentialsKey&) {}

}  // namespace sockets::jinet
