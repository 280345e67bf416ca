/*
 * Forwards each submitted stage to the shared stage director as it is; the label is ignored.
 */
#include "sockets/jinet/connect/JSimpleStageSubmitter.h"

#include <utility>

namespace sockets::jinet {

JSimpleStageSubmitter::JSimpleStageSubmitter(jscheduler::JStageDirectorPtr director)
    : director_(std::move(director)) {}

void JSimpleStageSubmitter::submitStage(const jscheduler::JStageBasePtr& stage, const char* /*label*/) {
    director_->addStage(stage);
}

}  // namespace sockets::jinet
