/*
 * Implements the family filter. acquireSpec parks the client in the shared flag filter and asks
 * the inner provider on the client's behalf. The flag filter then answers that client once, with a
 * copy whose ipv6 flag follows the family.
 */
#include "sockets/jinet/cda/JConnSpecProviderFamilyFilter.h"

#include <sys/socket.h>

namespace sockets::jinet {

void JConnSpecProviderFamilyFilter::ConnectionSpecIpFlagFilter::handleSpecAcquired(
    const JConnectionSpecPtr& spec) {
    const IConnectionSpecListenerPtr listener = listener_.lock();
    // The client is taken before answering, so a second answer from the inner provider finds no
    // client and is dropped.
    listener_.reset();
    if (listener == nullptr) {
        return;
    }
    // Copying leaves the inner provider's connection spec with its own flag.
    const auto copy = std::make_shared<JConnectionSpec>(*spec);
    copy->ipv6 = ipv6_;
    listener->handleSpecAcquired(copy);
}

void JConnSpecProviderFamilyFilter::ConnectionSpecIpFlagFilter::handleSpecAcquireFailed(
    const QDResult& failure) {
    const IConnectionSpecListenerPtr listener = listener_.lock();
    listener_.reset();
    if (listener != nullptr) {
        listener->handleSpecAcquireFailed(QDResult(failure));
    }
}

// Any family other than AF_INET6 clears the flag: AF_INET gives false.
JConnSpecProviderFamilyFilter::JConnSpecProviderFamilyFilter(IConnectionSpecProviderPtr inner,
                                                             uint32_t family)
    : inner_(std::move(inner)), filter_(std::make_shared<ConnectionSpecIpFlagFilter>(family == AF_INET6)) {}

JConnSpecProviderFamilyFilter::~JConnSpecProviderFamilyFilter() {
    filter_->clearListener();
}

void JConnSpecProviderFamilyFilter::acquireSpec(jscheduler::IScheduler* scheduler,
                                                const IConnectionSpecListenerPtr& listener) {
    filter_->setListener(listener);
    inner_->acquireSpec(scheduler, filter_);
}

void JConnSpecProviderFamilyFilter::cancelAcquire(jscheduler::IScheduler* scheduler,
                                                  IConnectionSpecListener* /*listener*/) {
    // The client is cleared before the inner cancel, so any later answer finds nobody to call.
    filter_->clearListener();
    inner_->cancelAcquire(scheduler, filter_.get());
}

}  // namespace sockets::jinet
