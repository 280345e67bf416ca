/*
 * Wraps each submitted stage in a new timing interceptor that shares the submitter's listener and
 * clock. The interceptor, not the stage itself, is added to the director, and the label is
 * ignored.
 */
#include "sockets/jinet/connect/JPingStageSubmitter.h"

#include <memory>
#include <new>
#include <utility>

#include "sockets/jinet/connect/JPingStageInterceptor.h"

namespace sockets::jinet {

JPingStageSubmitter::JPingStageSubmitter(jscheduler::JStageDirectorPtr director,
                                         ITimingEventListener* listener, jscheduler::ISchedulerClockPtr clock)
    : director_(std::move(director)), listener_(listener), clock_(std::move(clock)) {}

void JPingStageSubmitter::submitStage(const jscheduler::JStageBasePtr& stage, const char* /*label*/) {
    const std::shared_ptr<JPingStageInterceptor> interceptor(new (std::nothrow)
                                                                 JPingStageInterceptor(listener_, clock_));
    // With nothrow new a failed allocation returns null, and the stage is dropped without any
    // report.
    if (interceptor == nullptr) {
        return;
    }
    interceptor->setInterceptedStage(stage);
    director_->addStage(interceptor);
}

}  // namespace sockets::jinet
