#include "sockets/jscheduler/JDnsResolver.h"

namespace sockets::jscheduler {

// Forwards to the helper, remembering the scheduler so that cancel needs no argument.
void JDnsResolver::resolve(const QDString& host, IScheduler* scheduler) {
    scheduler_ = scheduler;
    JDnsResolveHelperBase::resolve(host, scheduler);
}

void JDnsResolver::cancel() {
    // Before any resolve there is no scheduler, and cancel does nothing.
    if (scheduler_ != nullptr) {
        JDnsResolveHelperBase::cancel(scheduler_);
    }
}

void JDnsResolver::onDnsQueryResolved(const TIpv4List& ipv4, const TIpv6List& ipv6) {
    // The look-up is forgotten before the listener hears of it, so a resolve made from inside the
    // listener's handler finds nothing pending to cancel.
    reset();
    if (const std::shared_ptr<IDnsQueryListener> listener = listener_.lock()) {
        listener->onDnsQueryResolved(ipv4, ipv6);
    }
}

void JDnsResolver::onDnsQueryFailed(const QDResult& failure) {
    reset();
    if (const std::shared_ptr<IDnsQueryListener> listener = listener_.lock()) {
        listener->onDnsQueryFailed(QDResult(failure));
    }
}

}  // namespace sockets::jscheduler
