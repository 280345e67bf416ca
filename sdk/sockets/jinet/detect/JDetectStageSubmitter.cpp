/*
 * Wraps each submitted stage in a logging interceptor tagged with the detector's description, and
 * adds that wrapper, not the bare stage, to the shared director.
 */
#include "sockets/jinet/detect/JDetectStageSubmitter.h"

#include <memory>
#include <utility>

#include "sockets/jinet/detect/JDetectStageInterceptor.h"

namespace sockets::jinet {

JDetectStageSubmitter::JDetectStageSubmitter(QDString description, jscheduler::JStageDirectorPtr director)
    : description_(std::move(description)), director_(std::move(director)) {}

void JDetectStageSubmitter::submitStage(const jscheduler::JStageBasePtr& stage, const char* label) {
    // A null label becomes an empty name, which keeps the interceptor silent.
    const auto interceptor =
        std::make_shared<JDetectStageInterceptor>(QDString(label != nullptr ? label : ""), description_);
    interceptor->setInterceptedStage(stage);
    director_->addStage(interceptor);
}

}  // namespace sockets::jinet
