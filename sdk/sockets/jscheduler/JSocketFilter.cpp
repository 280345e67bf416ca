/*
 * Default behaviour of the chain's base filter: each call goes to the filter below, and each one
 * requires that filter to be set, except hasPartialInput.
 */
#include "sockets/jscheduler/JSocketFilter.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

QDResult JSocketFilter::monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener) {
    QD_REQUIRE(next_ != nullptr);
    return next_->monitor(scheduler, events, listener);
}

uint32_t JSocketFilter::getIoTimeout() {
    QD_REQUIRE(next_ != nullptr);
    return next_->getIoTimeout();
}

void JSocketFilter::close() {
    QD_REQUIRE(next_ != nullptr);
    next_->close();
}

void JSocketFilter::shutdown(int how) {
    QD_REQUIRE(next_ != nullptr);
    next_->shutdown(how);
}

// With no filter below, the answer is false rather than a failed requirement, so the terminal
// filter ends the walk down the chain.
bool JSocketFilter::hasPartialInput() {
    return next_ != nullptr && next_->hasPartialInput();
}

}  // namespace sockets::jscheduler
