/*
 * Times the wrapped ping stage on the clock: the start is noted after the started notice, and on
 * completion the elapsed milliseconds go to the listener before completion is passed on.
 */
#include "sockets/jinet/connect/JPingStageInterceptor.h"

#include <utility>

namespace sockets::jinet {

JPingStageInterceptor::JPingStageInterceptor(ITimingEventListener* listener,
                                             jscheduler::ISchedulerClockPtr clock)
    : listener_(listener), clock_(std::move(clock)) {}

void JPingStageInterceptor::onStageStarted() {
    notifyStarted();
    startMs_ = clock_->getMilliseconds();
}

void JPingStageInterceptor::onStageCompleted() {
    listener_->handleTimingEvent(ITimingEventListener::kPingTime,
                                 static_cast<uint32_t>(clock_->getMilliseconds() - startMs_));
    notifyCompleted();
}

void JPingStageInterceptor::onStageFailed(QDResult result) {
    notifyFailed(std::move(result));
}

void JPingStageInterceptor::onStageCancelled() {
    notifyCancelled();
}

}  // namespace sockets::jinet
